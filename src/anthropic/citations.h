// Citations of generated text, and the setting that turns them on for a
// document or search result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "de/describe.h"

namespace vantorel {

// Every field is required except the titles: the service sends null for a
// source without one, and the key is written back as null then.

// A range inside a document; the three kinds differ in the unit of the range.
template <FixedName Expecting, FixedName Start, FixedName End>
struct AnthropicCitationDocumentRange {
  std::string cited_text;
  // The default is only a starting value, because every instance reads this index as a required
  // key.
  uint64_t document_index = 0;
  std::optional<std::string> document_title;
  // The JSON keys for these two members come from the Start and End arguments. For example,
  // PageLocation reads "start_page_number" into `start`, while CharLocation reads
  // "start_char_index" into the same member.
  uint64_t start = 0;
  uint64_t end = 0;
  using D = AnthropicCitationDocumentRange;
  // Each instantiation gets its own Expecting text, so the three range kinds are distinct types
  // even though their members are identical.
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("cited_text", &D::cited_text), req("document_index", &D::document_index),
                      opt("document_title", &D::document_title, Write::Null),
                      req(Start.view(), &D::start), req(End.view(), &D::end));
};

// This is the one kind with no numeric position. `url` and `encrypted_index` are kept as opaque
// strings.
struct AnthropicCitationWebSearchResultLocation {
  std::string cited_text;
  std::string encrypted_index;
  std::optional<std::string> title;
  std::string url;
  using W = AnthropicCitationWebSearchResultLocation;
  static constexpr std::string_view expecting =
      "struct variant AnthropicCitation::WebSearchResultLocation";
  static constexpr auto fields = std::make_tuple(
      req("cited_text", &W::cited_text), req("encrypted_index", &W::encrypted_index),
      opt("title", &W::title, Write::Null), req("url", &W::url));
};

// This kind uses the same block keys as ContentBlockLocation, but it also requires
// `search_result_index` and `source`. Only the tag tells the two kinds apart.
struct AnthropicCitationSearchResultLocation {
  std::string cited_text;
  uint64_t search_result_index = 0;
  uint64_t start_block_index = 0;
  uint64_t end_block_index = 0;
  std::string source;
  std::optional<std::string> title;
  using S = AnthropicCitationSearchResultLocation;
  static constexpr std::string_view expecting =
      "struct variant AnthropicCitation::SearchResultLocation";
  static constexpr auto fields = std::make_tuple(
      req("cited_text", &S::cited_text), req("search_result_index", &S::search_result_index),
      req("start_block_index", &S::start_block_index), req("end_block_index", &S::end_block_index),
      req("source", &S::source), opt("title", &S::title, Write::Null));
};

// Tags and variant alternatives line up by position: "char_location" is CharLocation, and
// "search_result_location" is SearchResultLocation. A new kind must be added at the same place in
// both lists.
struct AnthropicCitation {
  using CharLocation =
      AnthropicCitationDocumentRange<"struct variant AnthropicCitation::CharLocation",
                                     "start_char_index", "end_char_index">;
  using PageLocation =
      AnthropicCitationDocumentRange<"struct variant AnthropicCitation::PageLocation",
                                     "start_page_number", "end_page_number">;
  using ContentBlockLocation =
      AnthropicCitationDocumentRange<"struct variant AnthropicCitation::ContentBlockLocation",
                                     "start_block_index", "end_block_index">;
  using WebSearchResultLocation = AnthropicCitationWebSearchResultLocation;
  using SearchResultLocation = AnthropicCitationSearchResultLocation;

  // Because the three range aliases are different template instantiations, each is a separate
  // alternative here rather than a repeated type.
  std::variant<CharLocation, PageLocation, ContentBlockLocation, WebSearchResultLocation,
               SearchResultLocation>
      value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicCitation";
  static constexpr auto tags =
      std::to_array<std::string_view>({"char_location", "page_location", "content_block_location",
                                       "web_search_result_location", "search_result_location"});
};

// {} and {"enabled":null} both mean "not said" and are written as {}.
struct CitationsConfig {
  // This field has three states: not said (std::nullopt), true, and false. Only an explicit
  // boolean sets a value.
  std::optional<bool> enabled;
  static constexpr std::string_view expecting = "struct CitationsConfig";
  static constexpr auto fields = std::make_tuple(opt("enabled", &CitationsConfig::enabled));
};

}  // namespace vantorel

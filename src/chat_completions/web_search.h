// The web search settings of a Chat Completions request: a "web_search" tools
// entry and the request's "web_search_options". Both are kept as given and
// written back so; each key is also checked, so that a value of another kind is
// reported rather than failing the request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "chat_completions/settings.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// Texts as a list: the list and each of its elements checked.
using ChatCompletionsTextList = Checked<std::vector<Checked<std::string>>>;

// The location a search assumes: a tool's "user_location", or the "approximate"
// one of the options. Its other keys are ignored.
struct ChatCompletionsWebSearchLocation {
  std::optional<Checked<std::string>> type;
  std::optional<Checked<std::string>> city;
  std::optional<Checked<std::string>> country;
  std::optional<Checked<std::string>> region;
  std::optional<Checked<std::string>> timezone;
  using L = ChatCompletionsWebSearchLocation;
  static constexpr std::string_view expecting = "struct ChatCompletionsWebSearchLocation";
  static constexpr auto fields =
      std::make_tuple(opt("type", &L::type), opt("city", &L::city), opt("country", &L::country),
                      opt("region", &L::region), opt("timezone", &L::timezone));
  static constexpr bool object_form_only = true;
};

struct ChatCompletionsWebSearchFilters {
  std::optional<ChatCompletionsTextList> allowed_domains;
  JsonObject other;
  static constexpr std::string_view expecting = "struct ChatCompletionsWebSearchFilters";
  static constexpr auto fields =
      std::make_tuple(opt("allowed_domains", &ChatCompletionsWebSearchFilters::allowed_domains));
  static constexpr auto catch_all = &ChatCompletionsWebSearchFilters::other;
  static constexpr bool object_form_only = true;
};

// A web search tools entry. Every other key (null included) is kept and
// written back among the known ones.
struct ChatCompletionsToolWebSearch {
  std::optional<Checked<ChatCompletionsSearchContextSize>> search_context_size;
  std::optional<Checked<ChatCompletionsWebSearchLocation>> user_location;
  std::optional<Checked<ChatCompletionsWebSearchFilters>> filters;
  std::optional<ChatCompletionsTextList> domains;
  std::optional<JsonValue> search_content_types;
  JsonObject other;
  using W = ChatCompletionsToolWebSearch;
  static constexpr std::string_view expecting = "struct WebSearchInner";
  static constexpr auto fields = std::make_tuple(
      opt("search_context_size", &W::search_context_size), opt("user_location", &W::user_location),
      opt("filters", &W::filters), opt("domains", &W::domains),
      opt("search_content_types", &W::search_content_types));
  static constexpr auto catch_all = &W::other;
};

// The options' "user_location": its "type" is only looked at when it is a text.
struct ChatCompletionsWebSearchUserLocation {
  std::optional<std::string> type;
  std::optional<Checked<ChatCompletionsWebSearchLocation>> approximate;
  using U = ChatCompletionsWebSearchUserLocation;
  static constexpr std::string_view expecting = "struct ChatCompletionsWebSearchUserLocation";
  static constexpr auto fields =
      std::make_tuple(lenient(opt("type", &U::type)), opt("approximate", &U::approximate));
  static constexpr bool object_form_only = true;
};

// The request's "web_search_options"; its other keys are kept to be reported.
struct ChatCompletionsWebSearchOptions {
  std::optional<Checked<ChatCompletionsSearchContextSize>> search_context_size;
  std::optional<Checked<ChatCompletionsWebSearchUserLocation>> user_location;
  JsonObject other;
  using O = ChatCompletionsWebSearchOptions;
  static constexpr std::string_view expecting = "struct ChatCompletionsWebSearchOptions";
  static constexpr auto fields = std::make_tuple(
      opt("search_context_size", &O::search_context_size), opt("user_location", &O::user_location));
  static constexpr auto catch_all = &O::other;
  static constexpr bool object_form_only = true;
};

}  // namespace vantorel

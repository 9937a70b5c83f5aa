// What a tool result carries: a string, or a list of text, image, document,
// search result and tool reference blocks; and the text entries of search
// results.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "anthropic/cache_control.h"
#include "anthropic/citations.h"
#include "anthropic/sources.h"
#include "de/describe.h"

namespace vantorel {

// Reads no "type" (any is skipped), but is written as the text block Anthropic
// requires, with "type":"text".
struct AnthropicSearchResultText {
  std::string text;
  std::optional<CacheControl> cache_control;
  static constexpr std::string_view expecting = "struct AnthropicSearchResultText";
  static constexpr std::string_view written_type = "text";
  // Only "text" is required when read; cache_control may be absent.
  static constexpr auto fields =
      std::make_tuple(req("text", &AnthropicSearchResultText::text),
                      opt("cache_control", &AnthropicSearchResultText::cache_control));
};

// Internally tagged: the tags array lists the kinds in the order of the variant's alternatives, so
// tags[value.index()] names the kind held. Unlike AnthropicStreamDelta it declares no fallback and
// has no Unknown alternative.
struct AnthropicToolResultBlock {
  struct Text {
    std::string text;
    static constexpr std::string_view expecting = "struct variant AnthropicToolResultBlock::Text";
    static constexpr auto fields = std::make_tuple(req("text", &Text::text));
  };
  struct Image {
    ImageSource source;
    static constexpr std::string_view expecting = "struct variant AnthropicToolResultBlock::Image";
    static constexpr auto fields = std::make_tuple(req("source", &Image::source));
  };
  // The source may be inline, a URL, plain text or Content, whose list of request blocks makes
  // documents nest; citations, context and title may each be absent.
  struct Document {
    DocumentSource source;
    std::optional<CitationsConfig> citations;
    std::optional<std::string> context;
    std::optional<std::string> title;
    static constexpr std::string_view expecting =
        "struct variant AnthropicToolResultBlock::Document";
    static constexpr auto fields =
        std::make_tuple(req("source", &Document::source), opt("citations", &Document::citations),
                        opt("context", &Document::context), opt("title", &Document::title));
  };
  // content, source and title are required keys; citations may be absent.
  struct SearchResult {
    std::vector<AnthropicSearchResultText> content;
    std::string source;
    std::string title;
    std::optional<CitationsConfig> citations;
    static constexpr std::string_view expecting =
        "struct variant AnthropicToolResultBlock::SearchResult";
    static constexpr auto fields = std::make_tuple(
        req("content", &SearchResult::content), req("source", &SearchResult::source),
        req("title", &SearchResult::title), opt("citations", &SearchResult::citations));
  };
  // Carries only the referenced tool's name, nothing of its schema.
  struct ToolReference {
    std::string tool_name;
    static constexpr std::string_view expecting =
        "struct variant AnthropicToolResultBlock::ToolReference";
    static constexpr auto fields = std::make_tuple(req("tool_name", &ToolReference::tool_name));
  };

  // Keep this alternative order in step with tags below: a kind added here needs its tag at the
  // same position.
  std::variant<Text, Image, Document, SearchResult, ToolReference> value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicToolResultBlock";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"text", "image", "document", "search_result", "tool_reference"});
};

// Has no tag of its own: the value is either one string or a list of the blocks above, and it
// carries untagged_name where tagged types carry an expecting text.
struct AnthropicToolResultContent {
  std::variant<std::string, std::vector<AnthropicToolResultBlock>> value;
  static constexpr std::string_view untagged_name = "AnthropicToolResultContent";
};

}  // namespace vantorel

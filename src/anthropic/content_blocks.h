// The blocks of a request message, the message content and the message.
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
#include "anthropic/names.h"
#include "anthropic/search_results.h"
#include "anthropic/sources.h"
#include "anthropic/thinking_blocks.h"
#include "anthropic/tool_result.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// A client or server tool call: `input` is any JSON value, null included.
template <FixedName Expecting>
struct AnthropicInputToolUse {
  // Client and server tool calls share these fields and differ only in the Expecting text. That
  // makes them distinct types, so both can be alternatives of one variant.
  std::string id;
  std::string name;
  JsonValue input;
  // Like every cache_control in these blocks, this marker is optional and is checked against the
  // shape of CacheControl.
  std::optional<CacheControl> cache_control;
  using B = AnthropicInputToolUse;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("id", &B::id), req("name", &B::name), req("input", &B::input),
                      opt("cache_control", &B::cache_control));
};

// Blocks are plain data: nothing relates one field or block to another.
struct AnthropicInputContentBlock {
  // Because `citations` is an optional list, a missing key and an empty list remain two different
  // states.
  struct Text {
    std::string text;
    std::optional<CacheControl> cache_control;
    std::optional<std::vector<AnthropicCitation>> citations;
    static constexpr std::string_view expecting = "struct variant AnthropicInputContentBlock::Text";
    static constexpr auto fields =
        std::make_tuple(req("text", &Text::text), opt("cache_control", &Text::cache_control),
                        opt("citations", &Text::citations));
  };
  // An image requires a source, and the ImageSource type decides what a source looks like.
  struct Image {
    ImageSource source;
    std::optional<CacheControl> cache_control;
    static constexpr std::string_view expecting =
        "struct variant AnthropicInputContentBlock::Image";
    static constexpr auto fields =
        std::make_tuple(req("source", &Image::source), opt("cache_control", &Image::cache_control));
  };
  using ToolUse = AnthropicInputToolUse<"struct variant AnthropicInputContentBlock::ToolUse">;
  // Only `tool_use_id` is required. Content may be absent, and `is_error` keeps the absent case
  // apart from an explicit false.
  struct ToolResult {
    std::string tool_use_id;
    std::optional<AnthropicToolResultContent> content;
    std::optional<bool> is_error;
    std::optional<CacheControl> cache_control;
    static constexpr std::string_view expecting =
        "struct variant AnthropicInputContentBlock::ToolResult";
    static constexpr auto fields = std::make_tuple(
        req("tool_use_id", &ToolResult::tool_use_id), opt("content", &ToolResult::content),
        opt("is_error", &ToolResult::is_error), opt("cache_control", &ToolResult::cache_control));
  };
  // A document carries the citations setting (CitationsConfig), not citations themselves as Text
  // does. Its title and context are optional.
  struct Document {
    DocumentSource source;
    std::optional<CacheControl> cache_control;
    std::optional<CitationsConfig> citations;
    std::optional<std::string> context;
    std::optional<std::string> title;
    static constexpr std::string_view expecting =
        "struct variant AnthropicInputContentBlock::Document";
    static constexpr auto fields = std::make_tuple(
        req("source", &Document::source), opt("cache_control", &Document::cache_control),
        opt("citations", &Document::citations), opt("context", &Document::context),
        opt("title", &Document::title));
  };
  // Unlike Document, a search result requires `source` and `title` as plain strings, with its
  // content as a list of search-result texts.
  struct SearchResult {
    std::vector<AnthropicSearchResultText> content;
    std::string source;
    std::string title;
    std::optional<CacheControl> cache_control;
    std::optional<CitationsConfig> citations;
    static constexpr std::string_view expecting =
        "struct variant AnthropicInputContentBlock::SearchResult";
    static constexpr auto fields = std::make_tuple(
        req("content", &SearchResult::content), req("source", &SearchResult::source),
        req("title", &SearchResult::title), opt("cache_control", &SearchResult::cache_control),
        opt("citations", &SearchResult::citations));
  };
  using Thinking = AnthropicThinkingBlock<"struct variant AnthropicInputContentBlock::Thinking">;
  using RedactedThinking =
      AnthropicRedactedThinkingBlock<"struct variant AnthropicInputContentBlock::RedactedThinking">;
  using ServerToolUse =
      AnthropicInputToolUse<"struct variant AnthropicInputContentBlock::ServerToolUse">;
  using WebSearchToolResult = AnthropicWebSearchToolResultBlock<
      "struct variant AnthropicInputContentBlock::WebSearchToolResult">;
  using ToolSearchToolResult = AnthropicToolSearchToolResultBlock<
      "struct variant AnthropicInputContentBlock::ToolSearchToolResult">;

  // Alternatives line up by position with `tags` below: "tool_use" is ToolUse, "server_tool_use"
  // is ServerToolUse, and the remaining pairs follow the same order. Keep both lists aligned when
  // adding a block.
  std::variant<Text, Image, ToolUse, ToolResult, Document, SearchResult, Thinking, RedactedThinking,
               ServerToolUse, WebSearchToolResult, ToolSearchToolResult>
      value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicInputContentBlock";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"text", "image", "tool_use", "tool_result", "document", "search_result", "thinking",
       "redacted_thinking", "server_tool_use", "web_search_tool_result",
       "tool_search_tool_result"});
};

// A string stays a string and a list a list, both ways.
struct AnthropicMessageContent {
  // No tag decides between the alternatives: a JSON string becomes the first alternative and an
  // array becomes the second, so an empty string and an empty list stay different.
  std::variant<std::string, std::vector<AnthropicInputContentBlock>> value;
  static constexpr std::string_view untagged_name = "AnthropicMessageContent";
};

struct AnthropicMessage {
  // User is only a starting value, because the role is a required key.
  AnthropicRole role = AnthropicRole::User;
  AnthropicMessageContent content;
  static constexpr std::string_view expecting = "struct AnthropicMessage";
  static constexpr auto fields = std::make_tuple(req("role", &AnthropicMessage::role),
                                                 req("content", &AnthropicMessage::content));
};

}  // namespace vantorel

// The content blocks of a response, whole or streamed. A block that does not
// read as a known kind, at any depth, is kept whole as a JsonValue: reading a
// well-formed block never fails.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "anthropic/citations.h"
#include "anthropic/search_results.h"
#include "anthropic/thinking_blocks.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

struct AnthropicKnownOutputContentBlock {
  // Recorded responses write "citations": null on every text block: that is the
  // empty list too. An empty list is not written.
  struct Text {
    std::string text;
    std::vector<AnthropicCitation> citations;
    static constexpr std::string_view expecting =
        "struct variant AnthropicKnownOutputContentBlock::Text";
    static constexpr auto fields =
        std::make_tuple(req("text", &Text::text),
                        null_as_default(dflt("citations", &Text::citations, Write::OmitEmpty)));
  };
  struct ToolUse {
    std::string id;
    std::string name;
    JsonValue input;
    static constexpr std::string_view expecting =
        "struct variant AnthropicKnownOutputContentBlock::ToolUse";
    static constexpr auto fields = std::make_tuple(
        req("id", &ToolUse::id), req("name", &ToolUse::name), req("input", &ToolUse::input));
  };
  using Thinking =
      AnthropicThinkingBlock<"struct variant AnthropicKnownOutputContentBlock::Thinking">;
  using RedactedThinking = AnthropicRedactedThinkingBlock<
      "struct variant AnthropicKnownOutputContentBlock::RedactedThinking">;
  using WebSearchToolResult = AnthropicWebSearchToolResultBlock<
      "struct variant AnthropicKnownOutputContentBlock::WebSearchToolResult">;
  // `caller`: who made the call; null counts as absent.
  struct ServerToolUse {
    std::string id;
    std::string name;
    JsonValue input;
    std::optional<JsonValue> caller;
    static constexpr std::string_view expecting =
        "struct variant AnthropicKnownOutputContentBlock::ServerToolUse";
    static constexpr auto fields =
        std::make_tuple(req("id", &ServerToolUse::id), req("name", &ServerToolUse::name),
                        req("input", &ServerToolUse::input), opt("caller", &ServerToolUse::caller));
  };
  using ToolSearchToolResult = AnthropicToolSearchToolResultBlock<
      "struct variant AnthropicKnownOutputContentBlock::ToolSearchToolResult">;

  std::variant<Text, ToolUse, Thinking, RedactedThinking, WebSearchToolResult, ServerToolUse,
               ToolSearchToolResult>
      value;
  static constexpr std::string_view expecting =
      "internally tagged enum AnthropicKnownOutputContentBlock";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"text", "tool_use", "thinking", "redacted_thinking", "web_search_tool_result",
       "server_tool_use", "tool_search_tool_result"});
};

struct AnthropicOutputContentBlock {
  std::variant<AnthropicKnownOutputContentBlock, JsonValue> value;
  static constexpr std::string_view untagged_name = "AnthropicOutputContentBlock";
};

}  // namespace vantorel

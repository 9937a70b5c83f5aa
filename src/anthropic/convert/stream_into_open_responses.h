// An Anthropic Messages event stream turned into Open Responses stream events,
// one event at a time. One response, at most one open message item and one open
// content block at a time; the events' `index` is never read, every block event
// applies to the open block. What Open Responses needs and Anthropic does not
// send (item ids, output and content indexes, sequence numbers, statuses) is
// made here; the only failure is an error event before the response started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/stream_event.h"
#include "anthropic/usage.h"
#include "convert/item_id.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/event_builder.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// The response the lifecycle events carry; `created_at` 0, every field not named
// here absent.
OpenResponsesResponse open_responses_response_header_from_anthropic(
    std::string id, std::string model, ResponseStatus status, std::vector<OutputItem> output,
    std::optional<Usage> usage, std::optional<std::string> incomplete_reason,
    std::optional<ServiceTier> service_tier);

class AnthropicIntoOpenResponsesStreamConverter {
 public:
  using InputEvent = AnthropicStreamEvent;
  using OutputEvent = OpenResponsesStreamEvent;
  using Events = std::vector<OpenResponsesStreamEvent>;

  // Throws ConvertError for an error event before any message_start, leaving
  // the state as it was.
  Events convert(AnthropicStreamEvent event);

  WarningContext& warnings() { return context_.warning_context; }

 private:
  // The content block the stream is inside.
  struct NoBlock {};
  struct TextBlock {};
  struct ToolUseBlock {
    std::string call_id;
    std::string name;
    std::string item_id;
    uint64_t output_index = 0;
    JsonValue start_input;  // stands when no input_json_delta brings text
  };
  struct ThinkingBlock {};
  struct RedactedThinkingBlock {};
  struct WebSearchCallBlock {
    std::string item_id;
    uint64_t output_index = 0;
  };
  struct WebSearchToolResultBlock {};
  struct ToolSearchCallBlock {};
  using OpenBlock =
      std::variant<NoBlock, TextBlock, ToolUseBlock, ThinkingBlock, RedactedThinkingBlock,
                   WebSearchCallBlock, WebSearchToolResultBlock, ToolSearchCallBlock>;

  // A citation waiting for its text block to end; `delta_position` counts the
  // characters the text held when a citations_delta brought it.
  struct PendingCitation {
    std::optional<uint64_t> delta_position;
    AnthropicCitation citation;
  };
  // A web search call whose result block has not come yet.
  struct PendingWebSearch {
    std::string item_id;
    std::optional<std::string> query;
    uint64_t output_index = 0;
  };
  struct PendingToolSearch {
    std::string call_id;
    JsonValue arguments;
  };

  // ---- Lifecycle and text (stream_into_open_responses.cpp).
  void message_start(AnthropicResponse message);
  void message_delta(AnthropicStreamEvent::MessageDelta delta);
  void message_stop();
  void error(const AnthropicStreamError& error);
  void block_start(AnthropicOutputContentBlock block);
  void block_delta(AnthropicStreamDelta delta);
  void block_stop();
  void text_start(AnthropicKnownOutputContentBlock::Text block);
  void text_delta(std::string text);
  void citations_delta(AnthropicCitation citation);
  void text_stop();
  void close_message();
  // Finishes a text block whose stop has not come, as its stop would.
  void finish_open_text();
  std::optional<Usage> take_usage();
  std::string item_id(ItemIdKind kind, uint64_t index,
                      std::optional<std::string_view> extra = std::nullopt) const;

  // ---- Tool, thinking and search blocks (stream_blocks_into_open_responses.cpp).
  void tool_use_start(AnthropicKnownOutputContentBlock::ToolUse block);
  void input_json_delta(std::string partial_json);
  void tool_use_stop(ToolUseBlock block);
  void thinking_start();
  void thinking_delta(std::string text);
  void thinking_stop();
  void redacted_thinking_start(std::string data);
  void server_tool_use_start(AnthropicKnownOutputContentBlock::ServerToolUse block);
  void web_search_stop(WebSearchCallBlock block);
  void tool_search_stop();
  void web_search_result_start(AnthropicKnownOutputContentBlock::WebSearchToolResult block);
  void tool_search_result_start(AnthropicKnownOutputContentBlock::ToolSearchToolResult block);

  // message_start's usage with every message_delta usage laid over it.
  std::optional<AnthropicUsage> pending_usage_;
  AnthropicConversionContext context_;
  // Non-empty once the response has started; the seed of every item id.
  std::string response_id_;
  std::string model_;
  // Numbers the events, gives out output indexes and holds the message item, its
  // texts and the finished items.
  OpenResponsesEventBuilder builder_;
  uint64_t text_chars_ = 0;  // characters of the open text block's text so far
  std::vector<PendingCitation> citations_;
  std::string arguments_buffer_;
  std::string signature_buffer_;
  std::optional<PendingWebSearch> pending_web_search_;
  std::optional<PendingToolSearch> pending_tool_search_;
  OpenBlock open_block_;
  std::optional<ServiceTier> service_tier_;
  std::optional<AnthropicStopReason> stop_reason_;
};

}  // namespace vantorel

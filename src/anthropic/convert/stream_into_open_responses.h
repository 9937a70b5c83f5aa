// An Anthropic Messages event stream turned into Open Responses stream events,
// one event at a time. One response and at most one open message item at a time;
// content blocks are kept by their `index`, so blocks whose events interleave (a
// stream written from parallel tool calls) each keep their own item. What Open
// Responses needs and Anthropic does not send (item ids, output and content
// indexes, sequence numbers, statuses) is made here; the only failure is an error
// event before the response started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/convert/held_calls.h"
#include "anthropic/convert/open_blocks.h"
#include "anthropic/convert/server_tools.h"
#include "anthropic/stream_event.h"
#include "anthropic/usage.h"
#include "convert/item_id.h"
#include "convert/tool_call_ids.h"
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
  // A citation waiting for its text block to end; `delta_position` counts the
  // characters the text held when a citations_delta brought it.
  struct PendingCitation {
    std::optional<uint64_t> delta_position;
    AnthropicCitation citation;
  };
  // A text block: one part of the open message item.
  struct TextBlock {
    uint64_t content_index = 0;
    uint64_t chars = 0;  // characters of its text so far
    std::vector<PendingCitation> citations;
  };
  // The other content blocks, each with what its deltas bring that the event
  // builder does not gather.
  struct ToolUseBlock {
    std::string call_id;
    std::string name;
    std::string item_id;
    uint64_t output_index = 0;
    JsonValue start_input;  // stands when no input_json_delta brings text
    std::string arguments;
  };
  struct ThinkingBlock {
    std::string signature;
  };
  struct RedactedThinkingBlock {};
  struct WebSearchCallBlock {
    std::string item_id;
    uint64_t output_index = 0;
    std::string arguments;
  };
  struct WebSearchToolResultBlock {};
  struct ToolSearchCallBlock {
    std::string call_id;
    std::string arguments;
  };
  using OpenBlock = std::variant<TextBlock, ToolUseBlock, ThinkingBlock, RedactedThinkingBlock,
                                 WebSearchCallBlock, WebSearchToolResultBlock, ToolSearchCallBlock>;
  // A web search call waiting for its result: where it stands in the output, the
  // index of its block until that stops, and the query its input named.
  struct HeldWebSearch {
    std::string id;
    uint64_t output_index = 0;
    std::optional<uint64_t> open_at;
    std::optional<std::string> query;
  };

  // ---- Lifecycle and text (stream_into_open_responses.cpp).
  void message_start(AnthropicResponse message);
  void message_delta(AnthropicStreamEvent::MessageDelta delta);
  void message_stop();
  void error(const AnthropicStreamError& error);
  void block_start(uint64_t index, AnthropicOutputContentBlock block);
  void block_delta(uint64_t index, AnthropicStreamDelta delta);
  // A delta no open block took.
  void unplaced_delta(uint64_t index, AnthropicStreamDelta delta);
  void block_stop(uint64_t index);
  // A block that starts at `index` replaces the one open there, whose item is
  // never finished.
  void open_block(uint64_t index, OpenBlock block);
  void text_start(uint64_t index, AnthropicKnownOutputContentBlock::Text block);
  void text_stop(TextBlock block);
  // Finishes the open text blocks (as their stops would), then the message item.
  void close_message();
  void finish_open_texts();
  std::optional<Usage> take_usage();
  std::string item_id(ItemIdKind kind, uint64_t index,
                      std::optional<std::string_view> extra = std::nullopt) const;

  // ---- Tool, thinking and search blocks (stream_blocks_into_open_responses.cpp).
  void tool_use_start(uint64_t index, AnthropicKnownOutputContentBlock::ToolUse block);
  void tool_use_stop(ToolUseBlock block);
  void thinking_start(uint64_t index);
  void thinking_stop(ThinkingBlock block);
  void redacted_thinking_start(uint64_t index, std::string data);
  void server_tool_use_start(uint64_t index, AnthropicKnownOutputContentBlock::ServerToolUse block);
  void web_search_stop(uint64_t index, WebSearchCallBlock block);
  void tool_search_stop(ToolSearchCallBlock block);
  void web_search_result_start(uint64_t index,
                               AnthropicKnownOutputContentBlock::WebSearchToolResult block);
  void tool_search_result_start(uint64_t index,
                                AnthropicKnownOutputContentBlock::ToolSearchToolResult block);
  // The held web search of the id stops first when its block is still open.
  void stop_open_search(const std::string& id);
  // Searches that no result answered end in progress: each web search with its
  // query, then the held tool search with its input.
  void end_unanswered_searches();

  // message_start's usage with every message_delta usage laid over it.
  std::optional<AnthropicUsage> pending_usage_;
  AnthropicConversionContext context_;
  // Non-empty once the response has started; the seed of every item id.
  std::string response_id_;
  ItemIdSeed item_ids_;
  std::string model_;
  // Numbers the events, gives out output indexes and holds the message item, its
  // texts and the finished items.
  OpenResponsesEventBuilder builder_;
  AnthropicOpenBlocks<OpenBlock> open_blocks_;
  // The block the open reasoning item streams: one at a time.
  std::optional<uint64_t> thinking_index_;
  // The search calls waiting for their results; a web search counts in the
  // output from its start. Tool searches are held as in a whole message.
  AnthropicHeldCalls<HeldWebSearch> web_searches_;
  AnthropicPendingServerTools server_tools_;
  // A client call's id, once an empty one or one an earlier call had is replaced.
  ToolCallIds call_ids_{kOpenResponsesOutputIds};
  std::optional<ServiceTier> service_tier_;
  std::optional<AnthropicStopReason> stop_reason_;
};

}  // namespace vantorel

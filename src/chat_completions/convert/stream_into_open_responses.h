// A Chat Completions chunk stream turned into Open Responses stream events, one
// chunk at a time. The conversion never fails: whatever the chunks carry that
// Open Responses cannot hold becomes a warning. Item ids are derived from the
// first chunk's id, so the same stream always yields the same events.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chat_completions/convert/tool_call_accum.h"
#include "chat_completions/convert/tool_calls_by_index.h"
#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "convert/item_id.h"
#include "convert/tool_call_ids.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/event_builder.h"
#include "open_responses/items.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// The outcome a finish_reason asks for, held until the stream is finalized.
struct ChatCompletionsStreamTerminal {
  ResponseStatus status = ResponseStatus::Completed;
  std::optional<std::string> incomplete_reason;
  std::optional<OpenResponsesError> error;
};

class ChatCompletionsIntoOpenResponsesStreamConverter {
 public:
  using InputEvent = ChatCompletionsStreamChunk;
  using OutputEvent = OpenResponsesStreamEvent;
  using Events = std::vector<OpenResponsesStreamEvent>;

  // The events one chunk yields, in emission order.
  Events convert(ChatCompletionsStreamChunk chunk);
  // The end of the input: closes everything still open, turns the tool calls into
  // items and emits the terminal event, unless there is nothing to end (no chunk
  // yet, or already ended with no terminal recorded since).
  Events finish();

  WarningContext& warnings() { return warnings_; }

 private:
  enum class Phase : uint8_t { NotStarted, Streaming, TerminalRecorded, Finalized };

  // A tool call as gathered, and the item it becomes once announced.
  struct ToolCall : ChatCompletionsToolCallAccum {
    std::optional<uint64_t> output_index;  // set when announced or finalized
    std::string item_id;                   // empty until generated
    // Its replacement, when its id was empty or an earlier call's as it was placed.
    std::optional<std::string> replaced_call_id;
  };

  void emit_header();
  void open_message_item();
  void close_message_item(ResponseStatus status);
  void close_reasoning_item();
  void apply_text(std::string content);
  void apply_refusal(std::string refusal);
  void apply_reasoning(std::string text);
  void apply_tool_call(ChatCompletionsStreamToolCall& call, size_t position);
  // Emits the call's added item, which carries its name and the text gathered so far.
  void announce_tool_call(ToolCall& call, uint32_t index);
  // What tool_calls_ calls as it announces a call.
  auto announcer() {
    return [this](ToolCall& call, uint32_t index) { announce_tool_call(call, index); };
  }
  void record_terminal(ChatCompletionsFinishReason reason);
  // Closes everything still open and emits the terminal event.
  void end_response();
  // Takes the call's output index, item id and call id, unless it has them: an
  // empty call id, or one an earlier call had, is replaced as in a whole response.
  void place_tool_call(ToolCall& call, uint32_t index);
  static OutputItem tool_call_item(const ToolCall& call, ItemStatus status);

  OpenResponsesEventBuilder events_;
  std::optional<ChatCompletionsUsage> last_usage_;
  WarningContext warnings_;
  std::string response_id_;
  // The first chunk's id, the seed of every item id.
  ItemIdSeed item_ids_;
  std::string model_;
  uint64_t created_ = 0;
  // Content indexes of the open message's text and refusal parts.
  std::optional<uint64_t> text_part_;
  std::optional<uint64_t> refusal_part_;
  // Ascending tool-call index, which is the order the finalization walks.
  ChatCompletionsToolCallsByIndex<ToolCall> tool_calls_;
  ToolCallIds call_ids_{kOpenResponsesOutputIds};
  bool system_fingerprint_warned_ = false;
  bool service_tier_warned_ = false;
  bool obfuscation_warned_ = false;
  Phase phase_ = Phase::NotStarted;
  std::optional<ChatCompletionsStreamTerminal> recorded_terminal_;
};

}  // namespace vantorel

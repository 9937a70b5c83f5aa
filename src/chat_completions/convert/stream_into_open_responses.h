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

#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/items.h"
#include "open_responses/stream_event.h"

namespace vantorel {

enum class ChatCompletionsStreamToolKind : uint8_t { Unknown, Function, Custom };

// One tool call gathered by its tool-call index. Names and texts grow by
// appending fragments; nothing is re-read.
struct ChatCompletionsStreamToolCallAccum {
  std::optional<uint64_t> output_index;  // set when announced or finalized
  std::string item_id;                   // empty until generated
  std::string call_id;                   // the last non-empty id seen
  std::string name;
  std::string text;  // function arguments or custom input
  bool announced = false;
  ChatCompletionsStreamToolKind kind = ChatCompletionsStreamToolKind::Unknown;
};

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

  enum class Phase : uint8_t { NotStarted, Streaming, TerminalRecorded, Finalized };

  // The events one chunk yields, in emission order.
  Events convert(ChatCompletionsStreamChunk chunk);
  // Closes everything still open, turns the tool calls into items and emits the
  // terminal event.
  Events finalize();
  // The end of the input: finalizes unless there is nothing to finalize (no
  // chunk yet, or already finalized with no terminal recorded since).
  Events finish();

  static InputEvent read_event(JsonValue&& value);
  static JsonValue write_event(const OutputEvent& event);
  static void write_event_text(const OutputEvent& event, std::string& out);
  WarningContext& warnings() { return warnings_; }
  Phase phase() const { return phase_; }

 private:
  // Events are numbered in emission order, from 0, without gaps.
  uint64_t next_sequence_number();
  void emit_header(Events& out);
  void open_message_item(Events& out);
  void close_message_item(Events& out, ResponseStatus status);
  void close_reasoning_item(Events& out);
  void apply_text(Events& out, std::string content);
  void apply_refusal(Events& out, std::string refusal);
  void apply_reasoning(Events& out, std::string text);
  void apply_tool_call(Events& out, ChatCompletionsStreamToolCall call, size_t position);
  void record_terminal(ChatCompletionsFinishReason reason);
  OutputItem tool_call_item(const ChatCompletionsStreamToolCallAccum& accum,
                            ItemStatus status) const;

  std::optional<ChatCompletionsUsage> last_usage_;
  WarningContext warnings_;
  std::string response_id_;
  std::string model_;
  std::string message_item_id_;
  std::string text_buffer_;
  uint64_t text_content_index_ = 0;
  bool text_part_open_ = false;
  std::string refusal_buffer_;
  uint64_t refusal_content_index_ = 0;
  bool refusal_part_open_ = false;
  std::string reasoning_item_id_;
  uint64_t next_sequence_number_ = 0;
  uint64_t next_output_index_ = 0;
  uint64_t next_content_index_ = 0;
  uint64_t created_ = 0;
  uint64_t message_output_index_ = 0;
  uint64_t reasoning_output_index_ = 0;
  uint64_t summary_index_ = 0;
  // Ascending tool-call index, which is the order the finalization walks.
  std::map<uint32_t, ChatCompletionsStreamToolCallAccum> tool_calls_;
  bool message_item_open_ = false;
  bool reasoning_item_open_ = false;
  bool system_fingerprint_warned_ = false;
  bool service_tier_warned_ = false;
  bool obfuscation_warned_ = false;
  Phase phase_ = Phase::NotStarted;
  std::vector<ContentPart> message_parts_;
  std::vector<OutputItem> output_items_;
  std::string reasoning_buffer_;
  std::optional<ChatCompletionsStreamTerminal> recorded_terminal_;
};

}  // namespace vantorel

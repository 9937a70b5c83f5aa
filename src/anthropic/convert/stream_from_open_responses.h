// An Open Responses event stream turned into the Anthropic Messages events an
// Anthropic client expects, one event at a time: message_start, content blocks
// opened, filled and closed by index, then message_delta and message_stop.
// Nothing is buffered: every event goes out with the one that triggers it, and
// the conversion never fails (what Anthropic cannot carry becomes a warning).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "anthropic/convert/helpers.h"
#include "anthropic/stream_event.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// Blocks are numbered in the order they open, whatever their kind. Text,
// argument and citation deltas and the stops of text and tool blocks go to the
// latest block; thinking and web search remember the block opened for them.
class AnthropicFromOpenResponsesStreamConverter {
 public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = AnthropicStreamEvent;
  using Events = std::vector<AnthropicStreamEvent>;

  Events convert(OpenResponsesStreamEvent event);

  static InputEvent read_event(JsonValue&& value);
  static JsonValue write_event(const OutputEvent& event);
  static void write_event_text(const OutputEvent& event, std::string& out);
  WarningContext& warnings() { return context_.warning_context; }

 private:
  uint64_t open_block(Events& out, AnthropicOutputContentBlock block);
  uint64_t latest_block() const { return next_block_index_ ? next_block_index_ - 1 : 0; }
  void message_start(Events& out, const OpenResponsesResponse& response);
  void terminal(Events& out, const OpenResponsesResponse& response);
  void item_added(Events& out, OutputItem item);
  void item_done(Events& out, OutputItem item);
  void arguments_delta(Events& out, std::string delta);
  void arguments_done(Events& out, const std::string& arguments);
  void open_thinking_block(Events& out);
  void thinking_delta(Events& out, std::string text);
  void reasoning_done(Events& out, const OutputItem::Reasoning& item);
  void web_search_done(Events& out, const OutputItem::WebSearchCall& item);

  std::optional<uint64_t> thinking_block_index_;
  std::optional<uint64_t> web_search_block_index_;
  AnthropicConversionContext context_;
  uint64_t next_block_index_ = 0;
  // The argument text already sent into the open function-call block, so that
  // arguments carried whole are sent once.
  std::string sent_arguments_;
  bool function_call_open_ = false;
  bool reasoning_item_open_ = false;
  bool thinking_block_open_ = false;
  bool thinking_block_started_ = false;
};

}  // namespace vantorel

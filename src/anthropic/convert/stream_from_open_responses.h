// An Open Responses event stream turned into the Anthropic Messages events an
// Anthropic client expects, one event at a time: message_start, content blocks
// opened, filled and closed by index, then message_delta and message_stop.
// Nothing is buffered: every event goes out with the one that triggers it, and
// the conversion never fails (what Anthropic cannot carry becomes a warning).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/stream_event.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// Blocks are numbered in the order they open, whatever their kind. Every block
// is remembered by the item that opened it (a text block by its message part, a
// tool block by its function call, thinking and web search by their current
// item), so deltas and stops reach their own block even when calls interleave;
// an event that names no remembered block goes to the latest one.
class AnthropicFromOpenResponsesStreamConverter {
 public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = AnthropicStreamEvent;
  using Events = std::vector<AnthropicStreamEvent>;

  Events convert(OpenResponsesStreamEvent event);

  WarningContext& warnings() { return context_.warning_context; }

 private:
  // What an opened block still needs: whether it was stopped, and for a tool
  // block the argument text sent into it.
  struct Block {
    bool stopped = false;
    bool tool_use = false;
    std::string sent_arguments;
  };

  uint64_t open_block(Events& out, AnthropicOutputContentBlock block);
  uint64_t latest_block() const { return blocks_.empty() ? 0 : blocks_.size() - 1; }
  uint64_t text_block(uint64_t output_index, uint64_t content_index) const;
  uint64_t call_block(const std::string& item_id, uint64_t output_index) const;
  void stop_block(Events& out, uint64_t index);
  void message_start(Events& out, const OpenResponsesResponse& response);
  void terminal(Events& out, const OpenResponsesResponse& response);
  void item_added(Events& out, OutputItem item, uint64_t output_index);
  void item_done(Events& out, OutputItem item);
  void arguments_delta(Events& out, uint64_t index, std::string delta);
  void arguments_done(Events& out, uint64_t index, const std::string& arguments);
  void open_thinking_block(Events& out);
  void thinking_delta(Events& out, std::string text);
  void reasoning_done(Events& out, const OutputItem::Reasoning& item);
  void web_search_done(Events& out, const OutputItem::WebSearchCall& item);

  std::optional<uint64_t> thinking_block_index_;
  std::optional<uint64_t> web_search_block_index_;
  AnthropicConversionContext context_;
  // Every block opened, by its index: the next block takes the size.
  std::vector<Block> blocks_;
  // The text block of a message part, by (output index, content index).
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> text_blocks_;
  // The tool block of a function call, by its output index and by its item id.
  std::map<uint64_t, uint64_t> call_blocks_by_output_;
  std::unordered_map<std::string, uint64_t> call_blocks_by_id_;
  bool reasoning_item_open_ = false;
  bool thinking_block_open_ = false;
  bool thinking_block_started_ = false;
};

}  // namespace vantorel

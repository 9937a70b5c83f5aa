// An Open Responses event stream turned into the Anthropic Messages events an
// Anthropic client expects, one event at a time: message_start, content blocks
// opened, filled and closed by index, then message_delta and message_stop.
// Every event goes out with the one that triggers it, save a web search done
// before an earlier one, which waits for it or for the end of the input; the
// conversion never fails (what Anthropic cannot carry becomes a warning).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
// tool block by its function call, a web search by its item id, thinking by the
// current reasoning item), so deltas and stops reach their own block even when
// calls interleave; an event that names no remembered block goes to the latest one.
//
// A server may send a part's text in deltas, only whole in its done events, or
// both: each block keeps what it was sent, and a done event (of the part, then of
// its item) sends only the rest, so a client that appends deltas ends with the
// whole text once.
class AnthropicFromOpenResponsesStreamConverter {
 public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = AnthropicStreamEvent;
  using Events = std::vector<AnthropicStreamEvent>;

  Events convert(OpenResponsesStreamEvent event);
  // The end of the input: closes what a stream cut before its terminal event left
  // open; nothing after a terminal.
  Events finish();

  WarningContext& warnings() { return context_.warning_context; }

 private:
  // Text and tool blocks take the text of their part; the others are whole when
  // they open.
  enum class BlockKind : uint8_t { Text, ToolUse, Other };

  // An opened block: whether it was stopped, and the text sent into it so far.
  struct Block {
    BlockKind kind = BlockKind::Other;
    bool stopped = false;
    std::string sent;
  };

  // What one part of a reasoning item sent into the thinking block, and whether
  // its done text was applied.
  struct PartText {
    std::string sent;
    bool done = false;
  };

  // The reasoning item being streamed: its thinking block once opened, and its
  // summary parts and reasoning text parts by index. Summary parts are joined
  // one per line as in a whole response; the line feed of a part goes out with
  // its first text, or alone at its done. Raw reasoning text is the thinking of
  // an item without a summary: it is not sent once a summary is known.
  struct Reasoning {
    std::optional<uint64_t> block;
    std::map<uint64_t, PartText> summary;
    std::map<uint64_t, PartText> text;
    size_t separators_owed = 0;
    bool has_summary = false;
  };

  uint64_t open_block(Events& out, AnthropicOutputContentBlock block,
                      BlockKind kind = BlockKind::Other);
  uint64_t latest_block() const { return blocks_.empty() ? 0 : blocks_.size() - 1; }
  uint64_t text_block(uint64_t output_index, uint64_t content_index) const;
  uint64_t call_block(const std::string& item_id, uint64_t output_index) const;
  std::optional<uint64_t> known_call_block(const std::string& item_id, uint64_t output_index) const;
  void send(Events& out, uint64_t index, BlockKind kind, std::string text);
  void finish_part(Events& out, uint64_t index, BlockKind kind, std::string_view done,
                   std::string_view field);
  void stop_block(Events& out, uint64_t index);
  void message_start(Events& out, const OpenResponsesResponse& response);
  void terminal(Events& out, const OpenResponsesResponse& response);
  void item_added(Events& out, OutputItem item, uint64_t output_index);
  void item_done(Events& out, OutputItem item, uint64_t output_index);
  void content_part_done(Events& out, const ContentPart& part, uint64_t output_index,
                         uint64_t content_index);
  void message_done(Events& out, const OutputItem::Message& item, uint64_t output_index);
  void function_call_done(Events& out, OutputItem::FunctionCall& item, uint64_t output_index);
  uint64_t open_tool_block(Events& out, OutputItem::FunctionCall& item, uint64_t output_index);
  void send_thinking(Events& out, std::string text);
  void send_thinking_rest(Events& out, std::string rest);
  PartText& summary_part(uint64_t summary_index);
  void prepend_owed_separators(std::string& text);
  void summary_delta(Events& out, uint64_t summary_index, std::string delta);
  void reasoning_text_delta(Events& out, uint64_t content_index, std::string delta);
  std::string done_rest(PartText& part, std::string_view done, std::string_view field);
  std::string summary_rest(uint64_t summary_index, std::string_view done, std::string_view field);
  std::string reasoning_text_rest(uint64_t content_index, std::string_view done,
                                  std::string_view field);
  void reasoning_done(Events& out, OutputItem::Reasoning item);

  // ---- Web searches (stream_web_search_from_open_responses.cpp).

  // A web search added or done and not yet given: the item as last seen, the
  // server tool block it opened, if any, and whether it is done.
  struct WebSearch {
    OutputItem::WebSearchCall item;
    std::optional<uint64_t> block;
    bool done = false;
  };

  void web_search_added(Events& out, OutputItem::WebSearchCall item);
  void web_search_done(Events& out, OutputItem::WebSearchCall item);
  WebSearch* waiting_web_search(const std::string& id);
  WebSearch* new_web_search(const std::string& id);
  void give_waiting_web_searches(Events& out, const OpenResponsesResponse& response);
  // The first waiting search's two blocks, whole.
  void give_first_web_search(Events& out);
  uint64_t open_web_search_block(Events& out, std::string id);

  std::optional<Reasoning> reasoning_;
  // The web searches not yet given, in the order they came; the first may have its
  // block open. Each search is given once, in that order: every search seen has
  // its number in it, and the first `web_searches_given_` were given.
  std::deque<WebSearch> web_searches_;
  std::unordered_map<std::string, uint64_t> web_search_numbers_;
  uint64_t web_searches_given_ = 0;
  AnthropicConversionContext context_;
  // Every block opened, by its index: the next block takes the size.
  std::vector<Block> blocks_;
  // The text block of a message part, by (output index, content index).
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> text_blocks_;
  // The tool block of a function call, by its output index and by its item id.
  std::map<uint64_t, uint64_t> call_blocks_by_output_;
  std::unordered_map<std::string, uint64_t> call_blocks_by_id_;
  // A function call was streamed: the client must answer it, whatever the
  // terminal response lists.
  bool function_call_streamed_ = false;
  // A terminal or error event came, or the input ended: nothing more is closed.
  bool ended_ = false;
};

}  // namespace vantorel

// Builds an Open Responses event stream for every producer of one (stream
// converters, the decomposer), so that all of them number events, give out output
// indexes and walk items from added through deltas to done the same way.
//
// Events are numbered in emission order from 0, without gaps, across every call.
// An item takes its output index once, when it opens, and keeps it. Texts streamed
// into the message or reasoning item are gathered here, so their done events and
// the finished item carry them whole. Finished items are kept in the order they
// finished until the terminal event takes them as the response's output.
//
// One message item and one reasoning item can be open at a time; other items
// (tool calls, web searches) are addressed by the output index they took, and
// their producer hands over each such item whole when it is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/items.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

class OpenResponsesEventBuilder {
 public:
  using Events = std::vector<OpenResponsesStreamEvent>;

  // The events built since the last call, in emission order.
  Events take_events();
  // Makes room for `count` more events, for a producer that knows how many one
  // input of many parts will make: the list is not moved as it grows.
  void expect_events(size_t count) { events_.reserve(events_.size() + count); }

  // response.created, then response.in_progress with an equal copy of the header.
  void start_response(OpenResponsesResponse header);
  // The terminal event the response's status asks for (response.completed for a
  // status that is not terminal), with the finished items as the response's output;
  // the list of finished items starts empty again.
  void finish_response(OpenResponsesResponse response);
  void keepalive();

  uint64_t next_output_index() const { return next_output_index_; }
  uint64_t take_output_index() { return next_output_index_++; }

  // ---- The message item.

  // output_item.added of an in-progress message without content, at the next output
  // index (which ids derived from the index read first); returns that index.
  uint64_t open_message(std::string id, MessageRole role = MessageRole::Assistant);
  bool message_open() const { return message_.open; }
  // These three keep their values after the message closes, until the next one opens.
  const std::string& message_item_id() const { return message_.id; }
  uint64_t message_output_index() const { return message_.output_index; }
  uint64_t content_part_count() const { return message_.part_count; }

  // content_part.added with the part as it opens; returns its content index.
  uint64_t add_content_part(ContentPart shown);
  void output_text_delta(uint64_t content_index, std::string delta);
  void refusal_delta(uint64_t content_index, std::string delta);
  // The text a content part has streamed so far.
  const std::string& content_part_text(uint64_t content_index);
  // One output_text.annotation.added per annotation, output_text.done, then
  // content_part.done of the output_text part the streamed text makes.
  void finish_output_text(uint64_t content_index, std::vector<Annotation> annotations = {},
                          std::vector<LogProb> logprobs = {});
  // refusal.done, then content_part.done of the refusal part.
  void finish_refusal(uint64_t content_index);
  // content_part.done of a part that streams no text.
  void finish_content_part(uint64_t content_index, ContentPart part);
  // output_item.done of the message holding its parts in the order they finished;
  // does nothing when no message is open.
  void close_message(ItemStatus status);

  // ---- The reasoning item.

  // output_item.added of a reasoning item with an empty summary and no content, at the
  // next output index; returns that index.
  uint64_t open_reasoning(std::string id,
                          std::optional<std::string> encrypted_content = std::nullopt);
  bool reasoning_open() const { return reasoning_.open; }

  // reasoning_summary_part.added with the part as it opens; returns its summary index.
  uint64_t add_summary_part(ContentPart shown);
  void summary_text_delta(uint64_t summary_index, std::string delta);
  // reasoning_summary_text.done with the streamed text, then reasoning_summary_part.done
  // of `part`, by default a summary_text part of that text.
  void finish_summary_part(uint64_t summary_index, std::optional<ContentPart> part = std::nullopt);
  // Reasoning content streams its text without part events.
  void reasoning_text_delta(uint64_t content_index, std::string delta);
  void finish_reasoning_text(uint64_t content_index);
  // output_item.done of the reasoning item with its finished summary parts and the
  // given content and encrypted content; does nothing when none is open.
  void close_reasoning(std::optional<std::vector<ContentPart>> content = std::nullopt,
                       std::optional<std::string> encrypted_content = std::nullopt);

  // ---- Items addressed by their output index.

  void item_added(uint64_t output_index, OutputItem item);
  // output_item.added of an item that counts in the response's output from now on,
  // as it stands, until item_done_in_place replaces it.
  void item_added_in_output(uint64_t output_index, OutputItem item);
  // output_item.done; the item joins the finished items.
  void item_done(uint64_t output_index, OutputItem item);
  // output_item.done; the item takes the place of the finished item of its kind and
  // id, or joins the finished items when there is none.
  void item_done_in_place(uint64_t output_index, OutputItem item);
  // An item shown only whole: added and done at once, at the next output index.
  void completed_item(OutputItem item);
  // An item the stream does not show: it takes the next output index and joins the
  // finished items without any event.
  void unshown_item(OutputItem item);

  void function_call_arguments_delta(const std::string& item_id, uint64_t output_index,
                                     std::string delta);
  void custom_tool_call_input_delta(const std::string& item_id, uint64_t output_index,
                                    std::string delta);
  // function_call_arguments.done (custom_tool_call_input.done) with the item's whole
  // text, then item_done.
  void tool_call_done(uint64_t output_index, OutputItem item);

  void web_search_call_in_progress(const std::string& item_id, uint64_t output_index);
  void web_search_call_searching(const std::string& item_id, uint64_t output_index);
  void web_search_call_completed(const std::string& item_id, uint64_t output_index);

 private:
  // An item whose parts stream their text: the message, or the reasoning item with
  // its summary parts.
  struct PartedItem {
    std::string id;
    uint64_t output_index = 0;
    uint64_t part_count = 0;
    bool open = false;
    std::vector<std::string> texts;  // by part index
    std::vector<ContentPart> parts;  // finished, in finishing order

    void start(std::string item_id, uint64_t index);
    uint64_t add_part();
  };

  template <class E>
  void emit(E event);
  // The text gathered at an index; a delta to an index never opened still lands.
  static std::string& text_at(std::vector<std::string>& texts, uint64_t index) {
    if (index >= texts.size()) [[unlikely]]
      texts.resize(index + 1);
    return texts[index];
  }

  // An item's kind (as one byte) then its id; none for a kind without an id.
  static std::optional<std::string> kind_and_id(const OutputItem& item);

  Events events_;
  std::vector<OutputItem> finished_;
  // The place of the first finished item of each kind and id, among the first
  // `finished_indexed_` finished items: item_done_in_place finds its item at once.
  std::unordered_map<std::string, size_t> first_finished_;
  size_t finished_indexed_ = 0;
  uint64_t sequence_number_ = 0;
  uint64_t next_output_index_ = 0;
  PartedItem message_;
  MessageRole message_role_ = MessageRole::Assistant;
  PartedItem reasoning_;
  std::vector<std::string> reasoning_texts_;  // reasoning content, by content index
};

}  // namespace vantorel

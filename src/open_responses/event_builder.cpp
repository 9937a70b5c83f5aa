/*
 * Every event goes through emit, which stamps the next sequence number and appends it to the
 * pending list that take_events hands out. The message and the reasoning item each live in a
 * PartedItem that gathers streamed text by part index, so done events and the finished item carry
 * it whole; reasoning content text has its own buffer. Each item that finishes is copied into
 * finished_, which finish_response moves into the response's output and empties along with the
 * in-place index. Output indexes come from one counter and are taken once, when an item opens, so
 * unshown items use one up too.
 */
#include "open_responses/event_builder.h"

#include <utility>
#include <variant>

namespace vantorel {

namespace {

using Event = OpenResponsesStreamEvent;

}  // namespace

// Callers build events with sequence number 0, and emit overwrites it from the counter: the first
// event ever emitted gets 0, the next 1, with no gap even across take_events calls.
template <class E>
void OpenResponsesEventBuilder::emit(E event) {
  event.sequence_number = sequence_number_++;
  events_.push_back(Event{std::move(event)});
}

OpenResponsesEventBuilder::Events OpenResponsesEventBuilder::take_events() {
  // Leaves the pending list empty; sequence_number_ is not reset, so the next batch continues the
  // numbering.
  return std::exchange(events_, {});
}

void OpenResponsesEventBuilder::start_response(OpenResponsesResponse header) {
  // The header is copied into response.created and only then moved into response.in_progress, so
  // both events carry equal responses; in the other order one would get a moved-from header.
  emit(Event::ResponseCreated{0, header});
  emit(Event::ResponseInProgress{0, std::move(header)});
}

void OpenResponsesEventBuilder::finish_response(OpenResponsesResponse response) {
  response.output = std::exchange(finished_, {});
  // The in-place index holds positions into finished_, which is now empty. So it is dropped and
  // rebuilt from position 0 by the next item_done_in_place.
  first_finished_.clear();
  finished_indexed_ = 0;
  switch (response.status) {
    case ResponseStatus::Failed:
      emit(Event::ResponseFailed{0, std::move(response)});
      break;
    case ResponseStatus::Incomplete:
      emit(Event::ResponseIncomplete{0, std::move(response)});
      break;
    case ResponseStatus::Completed:
    // These two statuses are not terminal; they fall in with Completed and give
    // response.completed.
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      emit(Event::ResponseCompleted{0, std::move(response)});
      break;
  }
}

void OpenResponsesEventBuilder::keepalive() { emit(Event::Keepalive{}); }

// ---- The message item.

void OpenResponsesEventBuilder::PartedItem::start(std::string item_id, uint64_t index) {
  // Every field is reset so nothing from the slot's previous item leaks into the new one.
  id = std::move(item_id);
  output_index = index;
  part_count = 0;
  open = true;
  texts.clear();
  parts.clear();
}

uint64_t OpenResponsesEventBuilder::PartedItem::add_part() {
  // The new part's index is the count before the increment: after two parts, this returns 2. Any
  // text an early delta left at that index is cleared, and text_at grows the buffer to reach it.
  const uint64_t index = part_count++;
  text_at(texts, index).clear();
  return index;
}

uint64_t OpenResponsesEventBuilder::open_message(std::string id, MessageRole role) {
  // The index is taken before the event so that the added event shows it. The role is kept outside
  // PartedItem, which has no role, for close_message to reuse.
  message_.start(std::move(id), take_output_index());
  message_role_ = role;
  emit(Event::OutputItemAdded{
      0, message_.output_index,
      OutputItem{OutputItem::Message{message_.id, ItemStatus::InProgress, role, {}}}});
  return message_.output_index;
}

uint64_t OpenResponsesEventBuilder::add_content_part(ContentPart shown) {
  // `shown` is only what content_part.added carries; the finished part is later built from the
  // streamed text or passed to finish_content_part.
  const uint64_t ci = message_.add_part();
  emit(Event::ContentPartAdded{0, message_.id, message_.output_index, ci, std::move(shown)});
  return ci;
}

void OpenResponsesEventBuilder::output_text_delta(uint64_t content_index, std::string delta) {
  // The delta is appended before it is moved into the event; in the other order the buffer would
  // gain a moved-from string.
  text_at(message_.texts, content_index) += delta;
  emit(Event::OutputTextDelta{.sequence_number = 0,
                              .item_id = message_.id,
                              .output_index = message_.output_index,
                              .content_index = content_index,
                              .delta = std::move(delta),
                              .logprobs = {},
                              .obfuscation = std::nullopt});
}

void OpenResponsesEventBuilder::refusal_delta(uint64_t content_index, std::string delta) {
  // Refusal text shares the message's per-index buffer with output text, so deltas of both kinds
  // at one index run together.
  text_at(message_.texts, content_index) += delta;
  emit(Event::RefusalDelta{0, message_.id, message_.output_index, content_index, std::move(delta)});
}

const std::string& OpenResponsesEventBuilder::content_part_text(uint64_t content_index) {
  // The reference is invalidated when a later delta or part at a higher index resizes the buffer.
  return text_at(message_.texts, content_index);
}

void OpenResponsesEventBuilder::finish_output_text(uint64_t content_index,
                                                   std::vector<Annotation> annotations,
                                                   std::vector<LogProb> logprobs) {
  // Two annotations give, in order: annotation.added 0, annotation.added 1, output_text.done,
  // content_part.done. Text, annotations and logprobs are copied into the events and moved into
  // the part only afterwards.
  std::string text = std::move(text_at(message_.texts, content_index));
  for (uint64_t ai = 0; ai < annotations.size(); ++ai)
    emit(Event::OutputTextAnnotationAdded{0, message_.id, message_.output_index, content_index, ai,
                                          annotations[ai]});
  emit(Event::OutputTextDone{0, message_.id, message_.output_index, content_index, text, logprobs});
  ContentPart part{
      ContentPart::OutputText{std::move(text), std::move(annotations), std::move(logprobs)}};
  finish_content_part(content_index, std::move(part));
}

void OpenResponsesEventBuilder::finish_refusal(uint64_t content_index) {
  std::string refusal = std::move(text_at(message_.texts, content_index));
  emit(Event::RefusalDone{0, message_.id, message_.output_index, content_index, refusal});
  finish_content_part(content_index, ContentPart{ContentPart::Refusal{std::move(refusal)}});
}

void OpenResponsesEventBuilder::finish_content_part(uint64_t content_index, ContentPart part) {
  // Parts are kept in finishing order, not content index order: finishing index 1 before index 0
  // leaves the message content as part 1 then part 0.
  emit(Event::ContentPartDone{0, message_.id, message_.output_index, content_index, part});
  message_.parts.push_back(std::move(part));
}

void OpenResponsesEventBuilder::close_message(ItemStatus status) {
  // The open flag makes a second close, or a close with no message ever opened, emit nothing.
  if (!message_.open) return;
  message_.open = false;
  // Taking the parts out leaves the list empty for the next message, while the id is copied, so
  // message_item_id still answers after close.
  item_done(message_.output_index,
            OutputItem{OutputItem::Message{message_.id, status, message_role_,
                                           std::exchange(message_.parts, {})}});
}

// ---- The reasoning item.

uint64_t OpenResponsesEventBuilder::open_reasoning(std::string id,
                                                   std::optional<std::string> encrypted_content) {
  reasoning_.start(std::move(id), take_output_index());
  // Reasoning content text lives outside the PartedItem, so it needs its own reset here.
  reasoning_texts_.clear();
  emit(Event::OutputItemAdded{
      0, reasoning_.output_index,
      OutputItem{OutputItem::Reasoning{.id = reasoning_.id,
                                       .summary = {},
                                       .content = std::nullopt,
                                       .encrypted_content = std::move(encrypted_content)}}});
  return reasoning_.output_index;
}

uint64_t OpenResponsesEventBuilder::add_summary_part(ContentPart shown) {
  const uint64_t si = reasoning_.add_part();
  emit(Event::ReasoningSummaryPartAdded{0, reasoning_.id, reasoning_.output_index, si,
                                        std::move(shown)});
  return si;
}

void OpenResponsesEventBuilder::summary_text_delta(uint64_t summary_index, std::string delta) {
  text_at(reasoning_.texts, summary_index) += delta;
  emit(Event::ReasoningSummaryTextDelta{.sequence_number = 0,
                                        .item_id = reasoning_.id,
                                        .output_index = reasoning_.output_index,
                                        .summary_index = summary_index,
                                        .delta = std::move(delta),
                                        .obfuscation = std::nullopt});
}

void OpenResponsesEventBuilder::finish_summary_part(uint64_t summary_index,
                                                    std::optional<ContentPart> part) {
  std::string text = std::move(text_at(reasoning_.texts, summary_index));
  // `done` is built first because the default copies text, which the next statement moves into the
  // done event. A part that is passed in is used as given, and its text is not compared with the
  // streamed text.
  ContentPart done = part ? std::move(*part) : ContentPart{ContentPart::SummaryText{text}};
  emit(Event::ReasoningSummaryTextDone{0, reasoning_.id, reasoning_.output_index, summary_index,
                                       std::move(text)});
  emit(Event::ReasoningSummaryPartDone{0, reasoning_.id, reasoning_.output_index, summary_index,
                                       done});
  reasoning_.parts.push_back(std::move(done));
}

void OpenResponsesEventBuilder::reasoning_text_delta(uint64_t content_index, std::string delta) {
  // Reasoning content gets no part events and no stored part: its streamed text goes only into
  // reasoning_texts_ and the delta and done events.
  text_at(reasoning_texts_, content_index) += delta;
  emit(Event::ReasoningDelta{.sequence_number = 0,
                             .item_id = reasoning_.id,
                             .output_index = reasoning_.output_index,
                             .content_index = content_index,
                             .delta = std::move(delta),
                             .obfuscation = std::nullopt});
}

void OpenResponsesEventBuilder::finish_reasoning_text(uint64_t content_index) {
  // The gathered text is moved into the done event and kept nowhere else; the item's content comes
  // from close_reasoning's argument.
  emit(Event::ReasoningDone{0, reasoning_.id, reasoning_.output_index, content_index,
                            std::move(text_at(reasoning_texts_, content_index))});
}

void OpenResponsesEventBuilder::close_reasoning(std::optional<std::vector<ContentPart>> content,
                                                std::optional<std::string> encrypted_content) {
  if (!reasoning_.open) return;
  reasoning_.open = false;
  // The summary is the finished summary parts in finishing order; content and encrypted_content
  // come from the caller, not from the text streamed earlier.
  item_done(reasoning_.output_index,
            OutputItem{OutputItem::Reasoning{.id = reasoning_.id,
                                             .summary = std::exchange(reasoning_.parts, {}),
                                             .content = std::move(content),
                                             .encrypted_content = std::move(encrypted_content)}});
}

// ---- Items addressed by their output index.

void OpenResponsesEventBuilder::item_added(uint64_t output_index, OutputItem item) {
  // Emits only; the item does not join the finished items.
  emit(Event::OutputItemAdded{0, output_index, std::move(item)});
}

void OpenResponsesEventBuilder::item_done(uint64_t output_index, OutputItem item) {
  // Copied into finished_ before it is moved into the event.
  finished_.push_back(item);
  emit(Event::OutputItemDone{0, output_index, std::move(item)});
}

void OpenResponsesEventBuilder::item_added_in_output(uint64_t output_index, OutputItem item) {
  // The item joins finished_ at added time, so it is in the response's output even if it never
  // reaches done.
  finished_.push_back(item);
  item_added(output_index, std::move(item));
}

void OpenResponsesEventBuilder::item_done_in_place(uint64_t output_index, OutputItem item) {
  // The finished items not yet looked at join the index; an item replaced keeps its
  // kind and id, so what was indexed stays true.
  for (; finished_indexed_ < finished_.size(); ++finished_indexed_)
    if (auto key = kind_and_id(finished_[finished_indexed_]))
      first_finished_.try_emplace(std::move(*key), finished_indexed_);
  // try_emplace in the loop keeps the first position of a repeated key. An item without an id gets
  // no key and always joins through item_done.
  const auto key = kind_and_id(item);
  const auto found = key ? first_finished_.find(*key) : first_finished_.end();
  if (found == first_finished_.end()) return item_done(output_index, std::move(item));
  // Example: finished_ holds a message "m", then a function call "f". A function call "f" done
  // here overwrites position 1, and nothing is appended.
  finished_[found->second] = item;
  emit(Event::OutputItemDone{0, output_index, std::move(item)});
}

std::optional<std::string> OpenResponsesEventBuilder::kind_and_id(const OutputItem& item) {
  // Every alternative except Unknown has an id, so only Unknown yields no key. The alternative's
  // index byte goes first, so equal ids of two different kinds give different keys.
  return std::visit(
      [&]<class T>(const T& it) -> std::optional<std::string> {
        if constexpr (requires { it.id; }) {
          std::string key(1, static_cast<char>(item.value.index()));
          key += it.id;
          return key;
        } else {
          return std::nullopt;
        }
      },
      item.value);
}

void OpenResponsesEventBuilder::completed_item(OutputItem item) {
  const uint64_t index = take_output_index();
  item_added(index, item);
  item_done(index, std::move(item));
}

void OpenResponsesEventBuilder::unshown_item(OutputItem item) {
  // The index is used up without any event: if the next index was 3, this item takes 3 and the
  // next item shown gets 4.
  take_output_index();
  finished_.push_back(std::move(item));
}

void OpenResponsesEventBuilder::function_call_arguments_delta(const std::string& item_id,
                                                              uint64_t output_index,
                                                              std::string delta) {
  // Argument deltas are not gathered here; tool_call_done takes the whole text from the item it is
  // given.
  emit(Event::FunctionCallArgumentsDelta{.sequence_number = 0,
                                         .item_id = item_id,
                                         .output_index = output_index,
                                         .delta = std::move(delta),
                                         .obfuscation = std::nullopt});
}

void OpenResponsesEventBuilder::custom_tool_call_input_delta(const std::string& item_id,
                                                             uint64_t output_index,
                                                             std::string delta) {
  emit(Event::CustomToolCallInputDelta{.sequence_number = 0,
                                       .item_id = item_id,
                                       .output_index = output_index,
                                       .delta = std::move(delta),
                                       .obfuscation = std::nullopt});
}

void OpenResponsesEventBuilder::tool_call_done(uint64_t output_index, OutputItem item) {
  // Any other kind of item gets only output_item.done.
  if (const auto* f = std::get_if<OutputItem::FunctionCall>(&item.value))
    emit(Event::FunctionCallArgumentsDone{0, f->id, output_index, f->arguments});
  else if (const auto* c = std::get_if<OutputItem::CustomToolCall>(&item.value))
    emit(Event::CustomToolCallInputDone{0, c->id, output_index, c->input});
  item_done(output_index, std::move(item));
}

void OpenResponsesEventBuilder::web_search_call_in_progress(const std::string& item_id,
                                                            uint64_t output_index) {
  // These only emit status events; the item's own status is whatever its producer later passes to
  // item_done.
  emit(Event::WebSearchCallInProgress{0, output_index, item_id});
}

void OpenResponsesEventBuilder::web_search_call_searching(const std::string& item_id,
                                                          uint64_t output_index) {
  emit(Event::WebSearchCallSearching{0, output_index, item_id});
}

void OpenResponsesEventBuilder::web_search_call_completed(const std::string& item_id,
                                                          uint64_t output_index) {
  emit(Event::WebSearchCallCompleted{0, output_index, item_id});
}

}  // namespace vantorel

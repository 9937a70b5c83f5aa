/*
 * Replays a whole Open Responses response as stream events. A copy of the response with no output
 * and no end state opens the stream, each output item is walked through the event builder as
 * added, delta and done events, and the finished response closes it. The Decomposer owns the
 * builder for one run; items are fed in output order and the events are taken only after
 * finish_response.
 */
#include "collect/open_responses_decompose.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "open_responses/event_builder.h"

namespace vantorel {

namespace {

// A part as its added event shows it: same kind, no text yet.
ContentPart emptied_part(const ContentPart& part) {
  // Refusal and every text kind are rebuilt default-constructed, so their text is empty; input
  // images and files are copied as they are, having no text to stream.
  return std::visit(
      [](const auto& p) -> ContentPart {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::Refusal>) {
          return ContentPart{T{}};
        } else if constexpr (std::is_same_v<T, ContentPart::InputImage> ||
                             std::is_same_v<T, ContentPart::InputFile>) {
          return ContentPart{p};
        } else {
          // Every text kind; an output_text part also loses its annotations and logprobs.
          return ContentPart{T{}};
        }
      },
      part.value);
}

// The text a reasoning summary or content part streams.
const std::string& part_text(const ContentPart& part) {
  // Static so the returned reference stays valid after the call for parts with no text.
  static const std::string empty;
  return std::visit(
      [](const auto& p) -> const std::string& {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::Refusal>)
          return p.refusal;
        else if constexpr (std::is_same_v<T, ContentPart::InputImage> ||
                           std::is_same_v<T, ContentPart::InputFile>)
          return empty;
        else
          return p.text;
      },
      part.value);
}

// True for summary and reasoning texts, whose added part starts empty; any other summary part is
// added whole.
bool emptied_in_summary(const ContentPart& part) {
  return std::holds_alternative<ContentPart::SummaryText>(part.value) ||
         std::holds_alternative<ContentPart::ReasoningText>(part.value);
}

std::string_view status_variant_name(ResponseStatus status) {
  switch (status) {
    case ResponseStatus::Completed:
      return "Completed";
    case ResponseStatus::Failed:
      return "Failed";
    case ResponseStatus::InProgress:
      return "InProgress";
    case ResponseStatus::Incomplete:
      return "Incomplete";
    case ResponseStatus::Queued:
      return "Queued";
  }
  return "";
}

// Walks the items of a whole response through the event builder. Texts move from
// the items into the builder, which hands them back in the done events and the
// finished items that become the terminal response's output.
class Decomposer {
 public:
  OpenResponsesEventBuilder events;

  void item(OutputItem&& item) {
    // Moves the held alternative into the item_events overload for its type; kinds without one of
    // their own go to the template below.
    std::visit([&](auto& it) { this->item_events(std::move(it)); }, item.value);
  }

 private:
  void item_events(OutputItem::Message&& m) {
    events.open_message(std::move(m.id), m.role);
    for (ContentPart& part : m.content) message_part(std::move(part));
    events.close_message(m.status);
  }

  void item_events(OutputItem::FunctionCall&& f) {
    tool_call(std::move(f), &OutputItem::FunctionCall::arguments,
              &OpenResponsesEventBuilder::function_call_arguments_delta);
  }

  void item_events(OutputItem::CustomToolCall&& c) {
    tool_call(std::move(c), &OutputItem::CustomToolCall::input,
              &OpenResponsesEventBuilder::custom_tool_call_input_delta);
  }

  // The text arrives by the delta alone: a consumer appends it to the added item.
  template <class Call>
  void tool_call(Call call, std::string Call::*text,
                 void (OpenResponsesEventBuilder::*delta)(const std::string&, uint64_t,
                                                          std::string)) {
    // Taken before item_added so the added, delta and done events all carry the same index.
    const uint64_t index = events.take_output_index();
    // The added item copies id, call_id and name but leaves the text empty, so a consumer rebuilds
    // the text from the one delta.
    Call open;
    open.id = call.id;
    open.call_id = call.call_id;
    open.name = call.name;
    open.status = ItemStatus::InProgress;
    events.item_added(index, OutputItem{std::move(open)});
    // Passed as a copy because `call` is still moved into the done event afterwards; an empty text
    // sends no delta at all.
    if (!(call.*text).empty()) (events.*delta)(call.id, index, call.*text);
    events.tool_call_done(index, OutputItem{std::move(call)});
  }

  void item_events(OutputItem::Reasoning&& r) {
    // encrypted_content is copied here, not moved, since the value is moved again into
    // close_reasoning.
    events.open_reasoning(std::move(r.id), r.encrypted_content);
    for (ContentPart& part : r.summary) {
      const uint64_t si =
          events.add_summary_part(emptied_in_summary(part) ? emptied_part(part) : part);
      // This reference is used before finish_summary_part moves the part, so the order of these
      // three steps matters.
      const std::string& text = part_text(part);
      if (!text.empty()) events.summary_text_delta(si, text);
      events.finish_summary_part(si, std::move(part));
    }
    if (r.content) {
      // Content parts get no add event; each index gets a delta only when its text is non-empty,
      // and always a finish, e.g. texts "a" and "" give delta(0), finish(0), finish(1).
      for (uint64_t ci = 0; ci < r.content->size(); ++ci) {
        const std::string& text = part_text((*r.content)[ci]);
        if (!text.empty()) events.reasoning_text_delta(ci, text);
        events.finish_reasoning_text(ci);
      }
    }
    events.close_reasoning(std::move(r.content), std::move(r.encrypted_content));
  }

  void item_events(OutputItem::WebSearchCall&& w) {
    const uint64_t index = events.take_output_index();
    // Added with status InProgress and the same id and action; the real status goes out only with
    // the done item.
    events.item_added(index, OutputItem{OutputItem::WebSearchCall{
                                 w.id, WebSearchCallStatus::InProgress, w.action}});
    events.web_search_call_in_progress(w.id, index);
    // Events follow the final status: Searching gives in_progress then searching; Completed gives
    // in_progress, searching and completed; any other status gives only in_progress.
    if (w.status == WebSearchCallStatus::Searching || w.status == WebSearchCallStatus::Completed)
      events.web_search_call_searching(w.id, index);
    if (w.status == WebSearchCallStatus::Completed) events.web_search_call_completed(w.id, index);
    events.item_done(index, OutputItem{std::move(w)});
  }

  // An item that the stream shows only whole, or not at all.
  template <class T>
  void item_events(T&& it) {
    // Unknown items go through unshown_item, every other kind through completed_item; neither gets
    // deltas.
    if constexpr (std::is_same_v<T, OutputItem::Unknown>)
      events.unshown_item(OutputItem{std::move(it)});
    else
      events.completed_item(OutputItem{std::move(it)});
  }

  void message_part(ContentPart&& part) {
    // The part goes in emptied, so an output_text is added without its text, annotations or
    // logprobs; they come back through the delta and finish_output_text.
    const uint64_t ci = events.add_content_part(emptied_part(part));
    if (auto* t = std::get_if<ContentPart::OutputText>(&part.value)) {
      if (!t->text.empty()) events.output_text_delta(ci, std::move(t->text));
      events.finish_output_text(ci, std::move(t->annotations), std::move(t->logprobs));
    } else if (auto* r = std::get_if<ContentPart::Refusal>(&part.value)) {
      if (!r->refusal.empty()) events.refusal_delta(ci, std::move(r->refusal));
      events.finish_refusal(ci);
    } else {
      events.finish_content_part(ci, std::move(part));
    }
  }
};

}  // namespace

Converted<std::vector<OpenResponsesStreamEvent>> open_responses_response_decompose_to_stream(
    OpenResponsesResponse response) {
  Converted<std::vector<OpenResponsesStreamEvent>> result;

  // The header is the response before any output: everything but the output and
  // what only an ended response has.
  std::vector<OutputItem> output = std::move(response.output);
  // A moved-from vector is valid but unspecified, so clearing it makes the header copy below carry
  // no output.
  response.output.clear();
  OpenResponsesResponse header = response;
  // The header looks like a response just started: status InProgress and no completion time,
  // incomplete details, error or usage.
  header.status = ResponseStatus::InProgress;
  header.completed_at.reset();
  header.incomplete_details.reset();
  header.error.reset();
  header.usage.reset();

  Decomposer d;
  d.events.start_response(std::move(header));
  for (OutputItem& item : output) d.item(std::move(item));

  switch (response.status) {
    case ResponseStatus::Completed:
    case ResponseStatus::Failed:
    case ResponseStatus::Incomplete:
      break;
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      // InProgress and Queued have no terminal event of their own, so they are changed to
      // Completed and warned of, e.g. "non-terminal status 'Queued' decomposed as
      // response.completed".
      result.push_warning("status", WarningAction::Changed,
                          "non-terminal status '" +
                              std::string(status_variant_name(response.status)) +
                              "' decomposed as response.completed");
      response.status = ResponseStatus::Completed;
      break;
  }
  // The finished items are the output, each rebuilt from what its events carried.
  d.events.finish_response(std::move(response));
  result.value = d.events.take_events();
  return result;
}

}  // namespace vantorel

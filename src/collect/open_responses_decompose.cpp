#include "collect/open_responses_decompose.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantorel {

namespace {

using Event = OpenResponsesStreamEvent;

// A part as its added event shows it: same kind, no text yet.
ContentPart emptied_part(const ContentPart& part) {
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

class Decomposer {
 public:
  std::vector<Event> take_events() && { return std::move(events_); }

  template <class E>
  void emit(E event) {
    event.sequence_number = sequence_++;
    events_.push_back(Event{std::move(event)});
  }

  void item(const OutputItem& item, uint64_t output_index) {
    index_ = output_index;
    std::visit([&](const auto& it) { this->item_events(it, item); }, item.value);
  }

 private:
  void added(OutputItem item) { emit(Event::OutputItemAdded{0, index_, std::move(item)}); }
  void done(const OutputItem& item) { emit(Event::OutputItemDone{0, index_, item}); }

  void item_events(const OutputItem::Message& m, const OutputItem& whole) {
    added(OutputItem{OutputItem::Message{m.id, ItemStatus::InProgress, m.role, {}}});
    for (uint64_t ci = 0; ci < m.content.size(); ++ci) message_part(m.id, ci, m.content[ci]);
    done(whole);
  }

  void item_events(const OutputItem::FunctionCall& f, const OutputItem& whole) {
    OutputItem::FunctionCall open = f;
    open.status = ItemStatus::InProgress;
    added(OutputItem{std::move(open)});
    if (!f.arguments.empty())
      emit(Event::FunctionCallArgumentsDelta{0, f.id, index_, f.arguments, std::nullopt});
    emit(Event::FunctionCallArgumentsDone{0, f.id, index_, f.arguments});
    done(whole);
  }

  void item_events(const OutputItem::CustomToolCall& c, const OutputItem& whole) {
    OutputItem::CustomToolCall open = c;
    open.status = ItemStatus::InProgress;
    added(OutputItem{std::move(open)});
    if (!c.input.empty())
      emit(Event::CustomToolCallInputDelta{0, c.id, index_, c.input, std::nullopt});
    emit(Event::CustomToolCallInputDone{0, c.id, index_, c.input});
    done(whole);
  }

  void item_events(const OutputItem::Reasoning& r, const OutputItem& whole) {
    OutputItem::Reasoning open;
    open.id = r.id;
    open.encrypted_content = r.encrypted_content;
    added(OutputItem{std::move(open)});
    for (uint64_t si = 0; si < r.summary.size(); ++si) {
      const ContentPart& part = r.summary[si];
      emit(Event::ReasoningSummaryPartAdded{0, r.id, index_, si,
                                            emptied_in_summary(part) ? emptied_part(part) : part});
      const std::string& text = part_text(part);
      if (!text.empty())
        emit(Event::ReasoningSummaryTextDelta{0, r.id, index_, si, text, std::nullopt});
      emit(Event::ReasoningSummaryTextDone{0, r.id, index_, si, text});
      emit(Event::ReasoningSummaryPartDone{0, r.id, index_, si, part});
    }
    if (r.content) {
      for (uint64_t ci = 0; ci < r.content->size(); ++ci) {
        const std::string& text = part_text((*r.content)[ci]);
        if (!text.empty()) emit(Event::ReasoningDelta{0, r.id, index_, ci, text, std::nullopt});
        emit(Event::ReasoningDone{0, r.id, index_, ci, text});
      }
    }
    done(whole);
  }

  void item_events(const OutputItem::WebSearchCall& w, const OutputItem& whole) {
    added(OutputItem{OutputItem::WebSearchCall{w.id, WebSearchCallStatus::InProgress, w.action}});
    emit(Event::WebSearchCallInProgress{0, index_, w.id});
    if (w.status == WebSearchCallStatus::Searching || w.status == WebSearchCallStatus::Completed)
      emit(Event::WebSearchCallSearching{0, index_, w.id});
    if (w.status == WebSearchCallStatus::Completed)
      emit(Event::WebSearchCallCompleted{0, index_, w.id});
    done(whole);
  }

  // An item that the stream shows only whole.
  template <class T>
  void item_events(const T&, const OutputItem& whole) {
    if constexpr (!std::is_same_v<T, OutputItem::Unknown>) {
      added(whole);
      done(whole);
    }
  }

  void message_part(const std::string& item_id, uint64_t ci, const ContentPart& part) {
    emit(Event::ContentPartAdded{0, item_id, index_, ci, emptied_part(part)});
    if (const auto* t = std::get_if<ContentPart::OutputText>(&part.value)) {
      if (!t->text.empty())
        emit(Event::OutputTextDelta{0, item_id, index_, ci, t->text, {}, std::nullopt});
      for (uint64_t ai = 0; ai < t->annotations.size(); ++ai)
        emit(Event::OutputTextAnnotationAdded{0, item_id, index_, ci, ai, t->annotations[ai]});
      emit(Event::OutputTextDone{0, item_id, index_, ci, t->text, t->logprobs});
    } else if (const auto* r = std::get_if<ContentPart::Refusal>(&part.value)) {
      if (!r->refusal.empty()) emit(Event::RefusalDelta{0, item_id, index_, ci, r->refusal});
      emit(Event::RefusalDone{0, item_id, index_, ci, r->refusal});
    }
    emit(Event::ContentPartDone{0, item_id, index_, ci, part});
  }

  std::vector<Event> events_;
  uint64_t sequence_ = 0;
  uint64_t index_ = 0;
};

}  // namespace

Converted<std::vector<OpenResponsesStreamEvent>> open_responses_response_decompose_to_stream(
    OpenResponsesResponse response) {
  Converted<std::vector<OpenResponsesStreamEvent>> result;

  // The header is the response before any output: everything but the output and
  // what only an ended response has.
  std::vector<OutputItem> output = std::move(response.output);
  response.output.clear();
  OpenResponsesResponse header = response;
  header.status = ResponseStatus::InProgress;
  header.completed_at.reset();
  header.incomplete_details.reset();
  header.error.reset();
  header.usage.reset();

  Decomposer d;
  d.emit(Event::ResponseCreated{0, header});
  d.emit(Event::ResponseInProgress{0, std::move(header)});
  for (uint64_t i = 0; i < output.size(); ++i) d.item(output[i], i);

  response.output = std::move(output);
  switch (response.status) {
    case ResponseStatus::Completed:
      d.emit(Event::ResponseCompleted{0, std::move(response)});
      break;
    case ResponseStatus::Failed:
      d.emit(Event::ResponseFailed{0, std::move(response)});
      break;
    case ResponseStatus::Incomplete:
      d.emit(Event::ResponseIncomplete{0, std::move(response)});
      break;
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      result.push_warning("status", WarningAction::Changed,
                          "non-terminal status '" +
                              std::string(status_variant_name(response.status)) +
                              "' decomposed as response.completed");
      response.status = ResponseStatus::Completed;
      d.emit(Event::ResponseCompleted{0, std::move(response)});
      break;
  }
  result.value = std::move(d).take_events();
  return result;
}

}  // namespace vantorel

/*
 * Turns a sequence of Open Responses stream events into one response by keeping the latest header
 * and the latest terminal response. finalize prefers the terminal one, else rebuilds from the
 * header marked incomplete, and throws when neither came.
 */
#include "collect/open_responses_collector.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "convert/error.h"
#include "open_responses/stream_event_class.h"

namespace vantorel {

namespace {

using Event = OpenResponsesStreamEvent;

}  // namespace

void OpenResponsesResponseCollector::push(OpenResponsesStreamEvent event) {
  std::visit(
      [&](auto& e) {
        using T = std::remove_cvref_t<decltype(e)>;
        // Each header replaces the previous one, so the last one seen is used.
        if constexpr (OpenResponsesHeaderEvent<T>) {
          header_ = std::move(e.response);
        } else if constexpr (OpenResponsesTerminalEvent<T>) {
          // A second terminal is noted, not refused; the later one replaces the earlier.
          if (terminal_) saw_multiple_terminals_ = true;
          terminal_ = std::move(e.response);
        } else if constexpr (std::is_same_v<T, Event::Unknown>) {
          // One warning per unknown event, so three unknown events give three warnings.
          warnings_.push_back(
              {"type", WarningAction::Dropped, "unknown Open Responses stream event dropped"});
        }
        // Every other event only repeats what the lifecycle responses hold.
      },
      event.value);
}

Converted<OpenResponsesResponse> OpenResponsesResponseCollector::finalize() {
  if (terminal_) {
    Converted<OpenResponsesResponse> result{std::move(*terminal_), std::move(warnings_)};
    terminal_.reset();
    if (saw_multiple_terminals_)
      result.push_warning("response", WarningAction::Changed,
                          "multiple terminal events in stream; used the last one");
    return result;
  }

  if (!header_)
    throw ConvertError::invalid_input(
        "cannot collect stream: no response header or terminal event found");
  Converted<OpenResponsesResponse> result{std::move(*header_), std::move(warnings_)};
  header_.reset();
  // Forced whatever status the header carried, since no terminal event confirmed an end.
  result.value.status = ResponseStatus::Incomplete;
  // A reason already set on the header is kept; only a missing one is filled.
  if (!result.value.incomplete_details)
    result.value.incomplete_details = IncompleteDetails{"stream_ended_without_terminal_event"};
  result.push_warning(
      "response", WarningAction::Changed,
      "stream ended without a terminal event (response.completed / response.incomplete / "
      "response.failed); response was reconstructed from the last header event and marked "
      "incomplete");
  return result;
}

}  // namespace vantorel

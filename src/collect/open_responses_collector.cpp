#include "collect/open_responses_collector.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "convert/error.h"
#include "open_responses/stream_event_class.h"
#include "stream/dynamic.h"

namespace vantorel {

namespace {

using Event = OpenResponsesStreamEvent;

struct OpenResponsesCollectorStage {
  using State = OpenResponsesResponseCollector;
  using Event = OpenResponsesStreamEvent;
  using Response = OpenResponsesResponse;

  static Event read_event(JsonValue&& value) {
    return open_responses_stream_event_from_json_value(std::move(value));
  }
  static void push(State& state, Event event) {
    open_responses_collector_push(state, std::move(event));
  }
  static Converted<Response> finalize(State& state) {
    return open_responses_collector_finalize(state);
  }
  static JsonValue write_response(const Response& response) {
    return open_responses_response_to_json_value(response);
  }
};

}  // namespace

void open_responses_collector_push(OpenResponsesResponseCollector& collector,
                                   OpenResponsesStreamEvent event) {
  if (collector.finalized) throw ConvertError::invalid_input("cannot feed events after finalize");
  collector.saw_event = true;
  std::visit(
      [&](auto& e) {
        using T = std::remove_cvref_t<decltype(e)>;
        if constexpr (OpenResponsesHeaderEvent<T>) {
          collector.header = std::move(e.response);
        } else if constexpr (OpenResponsesTerminalEvent<T>) {
          if (collector.terminal) collector.saw_multiple_terminals = true;
          collector.terminal = std::move(e.response);
        } else if constexpr (std::is_same_v<T, Event::Unknown>) {
          collector.warnings.push_back(
              {"type", WarningAction::Dropped, "unknown Open Responses stream event dropped"});
        }
        // Every other event only repeats what the lifecycle responses hold.
      },
      event.value);
}

Converted<OpenResponsesResponse> open_responses_collector_finalize(
    OpenResponsesResponseCollector& collector) {
  if (collector.finalized)
    throw ConvertError::invalid_input("collector has already been finalized");
  collector.finalized = true;
  if (!collector.saw_event)
    throw ConvertError::invalid_input("cannot collect stream: no events received");

  if (collector.terminal) {
    Converted<OpenResponsesResponse> result{std::move(*collector.terminal),
                                            std::move(collector.warnings)};
    collector.terminal.reset();
    if (collector.saw_multiple_terminals)
      result.push_warning("response", WarningAction::Changed,
                          "multiple terminal events in stream; used the last one");
    return result;
  }

  if (!collector.header)
    throw ConvertError::invalid_input(
        "cannot collect stream: no response header or terminal event found");
  Converted<OpenResponsesResponse> result{std::move(*collector.header),
                                          std::move(collector.warnings)};
  collector.header.reset();
  result.value.status = ResponseStatus::Incomplete;
  if (!result.value.incomplete_details)
    result.value.incomplete_details = IncompleteDetails{"stream_ended_without_terminal_event"};
  result.push_warning(
      "response", WarningAction::Changed,
      "stream ended without a terminal event (response.completed / response.incomplete / "
      "response.failed); response was reconstructed from the last header event and marked "
      "incomplete");
  return result;
}

std::unique_ptr<ResponseCollector> new_open_responses_response_collector() {
  return std::make_unique<DynamicResponseCollector<OpenResponsesCollectorStage>>();
}

}  // namespace vantorel

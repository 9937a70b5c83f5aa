// The dynamic layers: typed stream stages and typed collectors behind the two
// JSON-value interfaces that the Python module drives.
//
// A typed stream stage is described by a traits struct:
//
//   struct Stage {
//     using State = ...;        // the typed converter state; owns its WarningContext
//     using InputEvent = ...;
//     using OutputEvent = ...;
//     static InputEvent read_event(JsonValue&&);                         // throws JsonError
//     static std::vector<OutputEvent> convert(State&, InputEvent);       // throws ConvertError
//     static std::vector<OutputEvent> finish(State&);  // optional: without it the stage
//                                                      // has no end of input
//     static JsonValue write_event(const OutputEvent&);                  // throws JsonError
//     static WarningContext& warnings(State&);
//   };
//
// A chain only reads with its first stage and writes with its second, so those
// two members may be missing on the other side.
//
// A typed collector is described likewise:
//
//   struct Collector {
//     using State = ...; using Event = ...; using Response = ...;
//     static Event read_event(JsonValue&&);                              // throws JsonError
//     static void push(State&, Event);                                   // throws ConvertError
//     static Converted<Response> finalize(State&);                       // throws ConvertError
//     static JsonValue write_response(const Response&);                  // throws JsonError
//   };
#pragma once

#include <concepts>
#include <utility>
#include <vector>

#include "collect/response_collector.h"
#include "convert/error.h"
#include "convert/warning.h"
#include "json/error.h"
#include "json/value.h"
#include "json/writer.h"
#include "stream/stream_converter.h"

namespace vantorel {

template <class S>
concept StageWithEndOfInput = requires(typename S::State& state) {
  { S::finish(state) } -> std::same_as<std::vector<typename S::OutputEvent>>;
};

namespace dynamic_detail {

// Runs a reader or writer; its JSON error becomes SchemaValidation. Errors found
// in an already parsed value carry no position.
template <class F>
decltype(auto) schema_on_json_error(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const JsonError& e) {
    throw ConvertError::schema(e);
  }
}

// Reads the whole event before any state is touched, so a value that does not fit
// changes nothing. The value is the caller's to give up: the reader moves its strings.
template <class S>
typename S::InputEvent read_stage_event(JsonValue&& value) {
  return schema_on_json_error([&] { return S::read_event(std::move(value)); });
}

// All or nothing: the first event that cannot be written fails the whole list.
// Each event is released as soon as it has been written.
template <class S>
std::vector<JsonValue> write_stage_events(std::vector<typename S::OutputEvent> events) {
  return schema_on_json_error([&] {
    std::vector<JsonValue> values;
    values.reserve(events.size());
    for (auto& event : events) {
      typename S::OutputEvent owned = std::move(event);
      values.push_back(S::write_event(owned));
    }
    return values;
  });
}

// The same as one JSON array text; a stage that can write its typed events as
// text directly (`write_event_text`) skips building values.
template <class S>
std::string write_stage_events_text(std::vector<typename S::OutputEvent> events) {
  return schema_on_json_error([&] {
    std::string out;
    out.reserve(128);
    out += '[';
    for (size_t i = 0; i < events.size(); ++i) {
      if (i) out += ',';
      if constexpr (requires(std::string& o) { S::write_event_text(events[i], o); })
        S::write_event_text(events[i], out);
      else
        write_json(S::write_event(events[i]), out);
    }
    out += ']';
    return out;
  });
}

template <class T>
void append_moved(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.reserve(to.size() + from.size());
  for (auto& x : from) to.push_back(std::move(x));
}

}  // namespace dynamic_detail

// One typed stage behind the StreamConverter interface.
template <class S>
class SingleStageStreamConverter final : public StreamConverter {
 public:
  using State = typename S::State;

  SingleStageStreamConverter() = default;
  explicit SingleStageStreamConverter(State state) : state_(std::move(state)) {}

  std::vector<JsonValue> process_event(JsonValue&& event) override {
    return dynamic_detail::write_stage_events<S>(convert(std::move(event)));
  }
  std::string process_event_text(JsonValue&& event) override {
    return dynamic_detail::write_stage_events_text<S>(convert(std::move(event)));
  }
  std::vector<JsonValue> finish() override {
    return dynamic_detail::write_stage_events<S>(close());
  }
  std::string finish_text() override { return dynamic_detail::write_stage_events_text<S>(close()); }

  std::vector<ConversionWarning> take_warnings() override {
    return S::warnings(state_).take_warnings();
  }

  const State& state() const { return state_; }

 private:
  std::vector<typename S::OutputEvent> convert(JsonValue&& event) {
    typename S::InputEvent typed = dynamic_detail::read_stage_event<S>(std::move(event));
    return S::convert(state_, std::move(typed));
  }

  // A stage without an end of input answers [] and is not touched.
  std::vector<typename S::OutputEvent> close() {
    if constexpr (StageWithEndOfInput<S>)
      return S::finish(state_);
    else
      return {};
  }

  State state_{};
};

// Two typed stages through Open Responses. The intermediate stream is never seen
// by the caller and never kept between calls.
template <class First, class Second>
  requires std::same_as<typename First::OutputEvent, typename Second::InputEvent>
class ChainedStreamConverter final : public StreamConverter {
 public:
  using FirstState = typename First::State;
  using SecondState = typename Second::State;

  ChainedStreamConverter() = default;
  ChainedStreamConverter(FirstState first, SecondState second)
      : first_(std::move(first)), second_(std::move(second)) {}

  std::vector<JsonValue> process_event(JsonValue&& event) override {
    return dynamic_detail::write_stage_events<Second>(convert(std::move(event)));
  }
  std::string process_event_text(JsonValue&& event) override {
    return dynamic_detail::write_stage_events_text<Second>(convert(std::move(event)));
  }
  std::vector<JsonValue> finish() override {
    return dynamic_detail::write_stage_events<Second>(close());
  }
  std::string finish_text() override {
    return dynamic_detail::write_stage_events_text<Second>(close());
  }

  // The source side's warnings come first.
  std::vector<ConversionWarning> take_warnings() override {
    std::vector<ConversionWarning> out = First::warnings(first_).take_warnings();
    dynamic_detail::append_moved(out, Second::warnings(second_).take_warnings());
    return out;
  }

  const FirstState& first_state() const { return first_; }
  const SecondState& second_state() const { return second_; }

 private:
  std::vector<typename Second::OutputEvent> convert(JsonValue&& event) {
    typename First::InputEvent typed = dynamic_detail::read_stage_event<First>(std::move(event));
    return through_second(First::convert(first_, std::move(typed)));
  }

  // The first stage's closing events go through the second stage, then the
  // second stage closes; a stage without an end of input adds nothing.
  std::vector<typename Second::OutputEvent> close() {
    std::vector<typename Second::OutputEvent> out;
    if constexpr (StageWithEndOfInput<First>) out = through_second(First::finish(first_));
    if constexpr (StageWithEndOfInput<Second>)
      dynamic_detail::append_moved(out, Second::finish(second_));
    return out;
  }

  // Stops at the second stage's first error: the events not yet converted and the
  // output gathered so far are dropped with the exception.
  std::vector<typename Second::OutputEvent> through_second(
      std::vector<typename First::OutputEvent> events) {
    std::vector<typename Second::OutputEvent> out;
    for (auto& event : events)
      dynamic_detail::append_moved(out, Second::convert(second_, std::move(event)));
    return out;
  }

  FirstState first_{};
  SecondState second_{};
};

// A typed collector behind the ResponseCollector interface. Whether events are
// still accepted is the typed collector's business; this layer only reads the
// event first, so a misfit value fails even after finalize and changes nothing.
template <class C>
class DynamicResponseCollector final : public ResponseCollector {
 public:
  using State = typename C::State;

  DynamicResponseCollector() = default;
  explicit DynamicResponseCollector(State state) : state_(std::move(state)) {}

  void push_event(JsonValue&& event) override {
    typename C::Event typed =
        dynamic_detail::schema_on_json_error([&] { return C::read_event(std::move(event)); });
    C::push(state_, std::move(typed));
  }

  // A response that cannot be written fails the call; the collector stays finalized
  // and the warnings go with the failure.
  Converted<JsonValue> finalize() override {
    Converted<typename C::Response> result = C::finalize(state_);
    JsonValue value =
        dynamic_detail::schema_on_json_error([&] { return C::write_response(result.value); });
    return {std::move(value), std::move(result.warnings)};
  }

  const State& state() const { return state_; }

 private:
  State state_{};
};

}  // namespace vantorel

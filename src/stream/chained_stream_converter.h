// Two typed stages through the hub: the first stage's output events are the
// second stage's input. The intermediate stream is never seen by the caller and
// never kept between calls.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/append.h"
#include "convert/event_text.h"
#include "stream/stage.h"
#include "stream/stream_converter.h"

namespace vantorel {

template <Stage First, Stage Second>
requires std::same_as<typename First::OutputEvent, typename Second::InputEvent>
class ChainedStreamConverter final : public StreamConverter {
 public:
  ChainedStreamConverter() = default;
  ChainedStreamConverter(First first, Second second)
      : first_(std::move(first)), second_(std::move(second)) {}

  std::string process_event_text(std::string_view event_text) override {
    return stream_events_text(
        through_second(first_.convert(read_stream_event<typename First::InputEvent>(event_text))));
  }
  std::string finish_text() override { return stream_events_text(close()); }

  // The source side's warnings come first.
  std::vector<ConversionWarning> take_warnings() override {
    std::vector<ConversionWarning> out = first_.warnings().take_warnings();
    append_moved(out, second_.warnings().take_warnings());
    return out;
  }

 private:
  // The first stage's closing events go through the second stage, then the
  // second stage closes; a stage without an end of input adds nothing.
  std::vector<typename Second::OutputEvent> close() {
    std::vector<typename Second::OutputEvent> out;
    if constexpr (StageWithEndOfInput<First>) out = through_second(first_.finish());
    if constexpr (StageWithEndOfInput<Second>) append_moved(out, second_.finish());
    return out;
  }

  // Stops at the second stage's first error: the events not yet converted and the
  // output gathered so far are dropped with the exception.
  std::vector<typename Second::OutputEvent> through_second(
      std::vector<typename First::OutputEvent> events) {
    std::vector<typename Second::OutputEvent> out;
    for (auto& event : events) append_moved(out, second_.convert(std::move(event)));
    return out;
  }

  First first_{};
  Second second_{};
};

}  // namespace vantorel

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
    std::string text;
    StreamEventsText out(text);
    through_second(first_.convert(read_stream_event<typename First::InputEvent>(event_text)), out);
    out.close();
    return text;
  }
  // The first stage's closing events go through the second stage, then the
  // second stage closes; a stage without an end of input adds nothing.
  std::string finish_text() override {
    std::string text;
    StreamEventsText out(text);
    if constexpr (StageWithEndOfInput<First>) through_second(first_.finish(), out);
    if constexpr (StageWithEndOfInput<Second>) out.add(second_.finish());
    out.close();
    return text;
  }

  // The source side's warnings come first.
  std::vector<ConversionWarning> take_warnings() override {
    std::vector<ConversionWarning> out = first_.warnings().take_warnings();
    append_moved(out, second_.warnings().take_warnings());
    return out;
  }

 private:
  // Stops at the second stage's first error: the events not yet converted and the
  // text written so far are dropped with the exception.
  void through_second(std::vector<typename First::OutputEvent> events, StreamEventsText& out) {
    for (auto& event : events) out.add(second_.convert(std::move(event)));
  }

  First first_{};
  Second second_{};
};

}  // namespace vantorel

// One typed stage behind the StreamConverter interface.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/event_text.h"
#include "stream/stage.h"
#include "stream/stream_converter.h"

namespace vantorel {

template <Stage S>
class SingleStageStreamConverter final : public StreamConverter {
 public:
  SingleStageStreamConverter() = default;
  explicit SingleStageStreamConverter(S stage) : stage_(std::move(stage)) {}

  std::string process_event_text(std::string_view event_text) override {
    return stream_events_text(
        stage_.convert(read_stream_event<typename S::InputEvent>(event_text)));
  }
  std::string finish_text() override { return stream_events_text(close()); }

  std::vector<ConversionWarning> take_warnings() override {
    return stage_.warnings().take_warnings();
  }

 private:
  // A stage without an end of input answers [] and is not touched.
  std::vector<typename S::OutputEvent> close() {
    if constexpr (StageWithEndOfInput<S>)
      return stage_.finish();
    else
      return {};
  }

  S stage_{};
};

}  // namespace vantorel

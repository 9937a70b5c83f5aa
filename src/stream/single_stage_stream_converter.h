// One typed stage behind the StreamConverter interface.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stream/stage.h"
#include "stream/stream_converter.h"

namespace vantorel {

template <class S>
class SingleStageStreamConverter final : public StreamConverter {
 public:
  SingleStageStreamConverter() = default;
  explicit SingleStageStreamConverter(S stage) : stage_(std::move(stage)) {}

  std::vector<JsonValue> process_event(JsonValue&& event) override {
    return stage_detail::write_events<S>(convert(std::move(event)));
  }
  std::string process_event_text(JsonValue&& event) override {
    return stage_detail::write_events_text<S>(convert(std::move(event)));
  }
  std::string process_event_text(std::string_view event_text) override {
    return stage_detail::write_events_text<S>(
        stage_.convert(stage_detail::read_event_text<S>(event_text)));
  }
  std::vector<JsonValue> finish() override { return stage_detail::write_events<S>(close()); }
  std::string finish_text() override { return stage_detail::write_events_text<S>(close()); }

  std::vector<ConversionWarning> take_warnings() override {
    return stage_.warnings().take_warnings();
  }

  const S& stage() const { return stage_; }

 private:
  std::vector<typename S::OutputEvent> convert(JsonValue&& event) {
    typename S::InputEvent typed = stage_detail::read_event<S>(std::move(event));
    return stage_.convert(std::move(typed));
  }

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

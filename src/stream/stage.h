// What the stream adapters ask of a typed stage. The class that holds one
// direction's state is the stage itself: its input and output event types (read
// and written through the engine's entry points, VANTOREL_EVENT_IO in each
// type's own source file), `convert` for one event (throws ConvertError), an
// optional `finish` (without it the stage has no end of input) and its warnings.
// A dialect's stage is named `…StreamConverter` for the interface the adapters
// put it behind (alone, or as one half of a chain); it is not itself one.
#pragma once

#include <concepts>
#include <utility>
#include <vector>

#include "convert/warning.h"

namespace vantorel {

template <class S>
concept Stage = requires(S& stage, typename S::InputEvent event) {
  typename S::OutputEvent;
  { stage.convert(std::move(event)) } -> std::same_as<std::vector<typename S::OutputEvent>>;
  { stage.warnings() } -> std::same_as<WarningContext&>;
};

template <class S>
concept StageWithEndOfInput = Stage<S> && requires(S& stage) {
  { stage.finish() } -> std::same_as<std::vector<typename S::OutputEvent>>;
};

}  // namespace vantorel

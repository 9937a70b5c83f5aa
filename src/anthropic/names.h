// The string-valued settings of the Anthropic Messages model, and the service
// tier, which keeps any tier name it does not know.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "de/describe.h"

namespace vantorel {

enum class AnthropicRole : uint8_t { User, Assistant, System };
// ModelContextWindowExceeded: the context window ran out before the turn ended.
enum class AnthropicStopReason : uint8_t {
  EndTurn,
  MaxTokens,
  StopSequence,
  ToolUse,
  PauseTurn,
  Refusal,
  ModelContextWindowExceeded
};
enum class AnthropicEffort : uint8_t { Low, Medium, High, XHigh, Max };
enum class AnthropicThinkingDisplay : uint8_t { Summarized, Omitted };
enum class AnthropicKnownServiceTier : uint8_t { Auto, Standard, Priority };

VANTOREL_SETTING(AnthropicRole, "user", "assistant", "system");
VANTOREL_SETTING(AnthropicStopReason, "end_turn", "max_tokens", "stop_sequence", "tool_use",
                 "pause_turn", "refusal", "model_context_window_exceeded");
VANTOREL_SETTING(AnthropicEffort, "low", "medium", "high", "xhigh", "max");
VANTOREL_SETTING(AnthropicThinkingDisplay, "summarized", "omitted");

// Tried first inside the service tier union, where its one-key object form must
// hold null.
template <>
struct Setting<AnthropicKnownServiceTier> {
  static constexpr auto names = std::to_array<std::string_view>({"auto", "standard", "priority"});
  static constexpr bool accepts_empty_object = false;
};

// A known tier, or any other name as it was written.
struct AnthropicServiceTier {
  std::variant<AnthropicKnownServiceTier, std::string> value;
  static constexpr std::string_view untagged_name = "AnthropicServiceTier";
};

}  // namespace vantorel

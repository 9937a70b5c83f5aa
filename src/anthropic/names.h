// The string-valued settings of the Anthropic Messages model, and the service
// tier, which keeps any tier name it does not know (a request's "standard_only"
// among them).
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
// The tiers a request may ask for; a response names the one that served it.
enum class AnthropicRequestServiceTier : uint8_t { Auto, StandardOnly };

VANTOREL_SETTING(AnthropicRole, "user", "assistant", "system");
VANTOREL_SETTING(AnthropicStopReason, "end_turn", "max_tokens", "stop_sequence", "tool_use",
                 "pause_turn", "refusal", "model_context_window_exceeded");
VANTOREL_SETTING(AnthropicEffort, "low", "medium", "high", "xhigh", "max");
VANTOREL_SETTING(AnthropicThinkingDisplay, "summarized", "omitted");

VANTOREL_SETTING(AnthropicRequestServiceTier, "auto", "standard_only");

// Tried first inside the service tier, where its one-key object form must hold null.
VANTOREL_SETTING_NULL_ONLY(AnthropicKnownServiceTier, "auto", "standard", "priority");

// A known tier, or any other name as it was written.
using AnthropicServiceTier = SettingOrText<AnthropicKnownServiceTier, "AnthropicServiceTier">;

}  // namespace vantorel

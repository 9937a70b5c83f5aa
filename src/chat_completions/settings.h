// The string-valued settings of the Chat Completions dialect. None of them takes
// {"name":{}} as a name, on any route: only a string or {"name":null}. The image
// detail and the service tier also keep any other text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "de/describe.h"

namespace vantorel {

enum class ChatCompletionsReasoningEffort : uint8_t { None, Minimal, Low, Medium, High, XHigh };
enum class ChatCompletionsReasoningSummary : uint8_t { Auto, Concise, Detailed };
enum class ChatCompletionsVerbosity : uint8_t { Low, Medium, High };
enum class ChatCompletionsFinishReason : uint8_t { Stop, Length, ToolCalls, ContentFilter, Error };
enum class ChatCompletionsKnownImageDetail : uint8_t { Auto, Low, High };
enum class ChatCompletionsKnownServiceTier : uint8_t { Auto, Default, Flex, Scale, Priority };
enum class ChatCompletionsSearchContextSize : uint8_t { Low, Medium, High };

VANTOREL_SETTING_NULL_ONLY(ChatCompletionsReasoningEffort, "none", "minimal", "low", "medium",
                           "high", "xhigh");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsReasoningSummary, "auto", "concise", "detailed");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsVerbosity, "low", "medium", "high");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsFinishReason, "stop", "length", "tool_calls",
                           "content_filter", "error");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsKnownImageDetail, "auto", "low", "high");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsKnownServiceTier, "auto", "default", "flex", "scale",
                           "priority");
VANTOREL_SETTING_NULL_ONLY(ChatCompletionsSearchContextSize, "low", "medium", "high");

// A known detail or tier, or any other text kept unchanged.
using ChatCompletionsImageDetail =
    SettingOrText<ChatCompletionsKnownImageDetail, "ChatCompletionsImageDetail">;
using ChatCompletionsServiceTier =
    SettingOrText<ChatCompletionsKnownServiceTier, "ChatCompletionsServiceTier">;

}  // namespace vantorel

// The string-valued settings of the Chat Completions dialect. None of them takes
// {"name":{}} as a name, on any route: only a string or {"name":null}.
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

template <>
struct Setting<ChatCompletionsReasoningEffort> {
  static constexpr auto names =
      std::to_array<std::string_view>({"none", "minimal", "low", "medium", "high", "xhigh"});
  static constexpr bool accepts_empty_object = false;
};

template <>
struct Setting<ChatCompletionsReasoningSummary> {
  static constexpr auto names = std::to_array<std::string_view>({"auto", "concise", "detailed"});
  static constexpr bool accepts_empty_object = false;
};

template <>
struct Setting<ChatCompletionsVerbosity> {
  static constexpr auto names = std::to_array<std::string_view>({"low", "medium", "high"});
  static constexpr bool accepts_empty_object = false;
};

template <>
struct Setting<ChatCompletionsFinishReason> {
  static constexpr auto names =
      std::to_array<std::string_view>({"stop", "length", "tool_calls", "content_filter", "error"});
  static constexpr bool accepts_empty_object = false;
};

template <>
struct Setting<ChatCompletionsKnownImageDetail> {
  static constexpr auto names = std::to_array<std::string_view>({"auto", "low", "high"});
  static constexpr bool accepts_empty_object = false;
};

template <>
struct Setting<ChatCompletionsKnownServiceTier> {
  static constexpr auto names =
      std::to_array<std::string_view>({"auto", "default", "flex", "scale", "priority"});
  static constexpr bool accepts_empty_object = false;
};

}  // namespace vantorel

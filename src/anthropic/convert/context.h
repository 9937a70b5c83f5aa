// What one conversion between Anthropic Messages and Open Responses carries, and
// what the target model accepts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "convert/format.h"
#include "convert/warning.h"

namespace vantorel {

// What one request, response or stream conversion carries. Only the warnings
// change during a conversion; the rest is the same in every context but
// `strip_encrypted_reasoning`, which only the request conversions take from the
// caller's options.
struct AnthropicConversionContext {
  WarningContext warning_context;
  bool strip_encrypted_reasoning = false;

  AnthropicConversionContext() = default;
  // A request conversion's context: the caller's options, absent counting as false.
  explicit AnthropicConversionContext(const std::optional<ConversionConfig>& options)
      : strip_encrypted_reasoning(options && options->strip_encrypted_reasoning) {}

  // A thinking budget divided by max_tokens is compared with these ratios to
  // pick an effort; levels 1..5 stand for minimal, low, medium, high, xhigh.
  static constexpr std::array<std::pair<uint64_t, double>, 5> effort_budget_ratios{
      {{1, 0.05}, {2, 0.1}, {3, 0.25}, {4, 0.5}, {5, 0.8}}};
  static constexpr std::string_view versioned_web_search_type = "web_search_20260209";
  static constexpr std::string_view web_search_type = "web_search";
  static constexpr std::string_view versioned_tool_search_type = "tool_search_tool_bm25_20251119";
  static constexpr std::string_view tool_search_type = "tool_search_tool_bm25";
  // Anthropic requires max_tokens; an Open Responses request may leave it out.
  static constexpr uint64_t default_max_tokens = 32000;
};

// What a dropped field or item that Anthropic has no place for is warned with.
inline constexpr std::string_view kNotInAnthropic = "not supported in Anthropic";

// Whether the model accepts system messages in the middle of the conversation.
bool supports_mid_conversation_system(std::string_view model);

// The text with the ASCII letters A to Z in lower case; names, media types and
// file extensions are compared so.
std::string ascii_lowercase(std::string_view text);

}  // namespace vantorel

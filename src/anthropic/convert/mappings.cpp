#include "anthropic/convert/mappings.h"

#include <limits>
#include <string>
#include <variant>

#include "json/error.h"
#include "json/reader.h"

namespace vantorel {

std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason) {
  if (!stop_reason) return std::nullopt;
  switch (*stop_reason) {
    case AnthropicStopReason::MaxTokens:
    case AnthropicStopReason::ModelContextWindowExceeded:
      return "max_output_tokens";
    case AnthropicStopReason::StopSequence:
      return "stop_sequence";
    case AnthropicStopReason::PauseTurn:
      return "pause_turn";
    case AnthropicStopReason::Refusal:
      return "content_filter";
    default:
      return std::nullopt;
  }
}

Usage open_responses_usage_from_anthropic_usage(const AnthropicUsage& usage) {
  // A count past the maximum stays there rather than wrapping round to a small one.
  auto add = [](uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
  };
  uint64_t cache_write = usage.cache_creation_input_tokens.value_or(0);
  uint64_t cache_read = usage.cache_read_input_tokens.value_or(0);
  Usage out;
  out.input_tokens = add(add(usage.input_tokens, cache_write), cache_read);
  out.output_tokens = usage.output_tokens;
  out.total_tokens = add(out.input_tokens, out.output_tokens);
  InputTokensDetails input_details;
  input_details.cached_tokens = cache_read;
  if (cache_write != 0) input_details.cache_write_tokens = cache_write;
  out.input_tokens_details = input_details;
  OutputTokensDetails output_details;
  if (usage.output_tokens_details)
    output_details.reasoning_tokens = usage.output_tokens_details->thinking_tokens;
  out.output_tokens_details = output_details;
  return out;
}

JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field) {
  const char* problem = "tool input must be a JSON object, replaced with empty object";
  try {
    JsonValue input = parse_json_value(arguments);
    if (input.is_object()) return input;
  } catch (const JsonError&) {
    problem = "malformed JSON arguments, replaced with empty object";
  }
  warnings.warn(field, WarningAction::Changed, problem);
  return JsonValue(JsonObject{});
}

std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field) {
  if (const auto* known = tier.known()) {
    switch (*known) {
      case AnthropicKnownServiceTier::Auto:
        return ServiceTier::Auto;
      case AnthropicKnownServiceTier::Standard:
        return ServiceTier::Default;
      case AnthropicKnownServiceTier::Priority:
        return ServiceTier::Priority;
    }
  }
  const std::string& text = *tier.other();
  if (text == "flex") return ServiceTier::Flex;
  if (text == "default" || text == "standard_only") return ServiceTier::Default;
  warnings.warn(field, WarningAction::Dropped, "unknown Anthropic service_tier '" + text + "'");
  return std::nullopt;
}

}  // namespace vantorel

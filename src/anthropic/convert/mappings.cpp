/*
 * Maps stop reasons, usage, service tiers and tool inputs between Open Responses and Anthropic
 * Messages. Stop reasons go both ways through the kCutShort table, so the two directions agree.
 * Usage conversion adds Anthropic's separate cache counts into the hub's input and subtracts them
 * back out, saturating at the largest count one way and at zero the other. Responses and requests
 * map service tiers differently, since a request may ask for auto while a response names the tier
 * that served it. Lossy mappings record warnings rather than fail.
 */
#include "anthropic/convert/mappings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "convert/mappings.h"
#include "json/error.h"
#include "json/reader.h"

namespace vantorel {

namespace {

// The stop reasons that cut a turn short, each with the incomplete reason it is
// in the hub; a reason maps back to its first entry. A refusal is content_filter
// (not max_output_tokens, which a client would retry with more tokens).
using CutShort = std::pair<AnthropicStopReason, std::string_view>;
// Lookups take the first match, so "max_output_tokens" maps back to MaxTokens, never to
// ModelContextWindowExceeded.
constexpr std::array<CutShort, 5> kCutShort{{
    {AnthropicStopReason::MaxTokens, "max_output_tokens"},
    {AnthropicStopReason::ModelContextWindowExceeded, "max_output_tokens"},
    {AnthropicStopReason::StopSequence, "stop_sequence"},
    {AnthropicStopReason::PauseTurn, "pause_turn"},
    {AnthropicStopReason::Refusal, "content_filter"},
}};

bool is_function_call(const OutputItem& item) {
  return std::holds_alternative<OutputItem::FunctionCall>(item.value);
}

// Subtraction floored at zero: 10 input with 30 cached gives 0 instead of wrapping to a huge
// count.
uint64_t minus_or_zero(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// Anthropic's names for the hub's default tier: a response's and a request's.
constexpr std::array<ServiceTierName, 2> kDefaultTierNames{{
    {setting_name(AnthropicKnownServiceTier::Standard), ServiceTier::Default},
    {setting_name(AnthropicRequestServiceTier::StandardOnly), ServiceTier::Default},
}};

// The request tier's name, held as text in an AnthropicServiceTier.
AnthropicServiceTier request_tier(AnthropicRequestServiceTier tier) {
  return AnthropicServiceTier::of(std::string(setting_name(tier)));
}

}  // namespace

std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason) {
  if (!stop_reason) return std::nullopt;
  const auto* entry = std::ranges::find(kCutShort, *stop_reason, &CutShort::first);
  // A stop reason missing from the table (end_turn, tool_use and others) finished the turn, so it
  // gives none.
  if (entry == kCutShort.end()) return std::nullopt;
  return std::string(entry->second);
}

AnthropicStopReason anthropic_stop_reason(const OpenResponsesResponse& response) {
  if (response.status == ResponseStatus::Incomplete) {
    const auto& details = response.incomplete_details;
    // Missing incomplete_details counts as an empty reason, which matches no entry. That case and
    // any unknown reason become max_tokens.
    std::string_view reason = details ? std::string_view(details->reason) : std::string_view();
    const auto* entry = std::ranges::find(kCutShort, reason, &CutShort::second);
    return entry == kCutShort.end() ? AnthropicStopReason::MaxTokens : entry->first;
  }
  // Every function call is a tool_use block the client must answer, wherever it stands.
  return std::ranges::any_of(response.output, is_function_call) ? AnthropicStopReason::ToolUse
                                                                : AnthropicStopReason::EndTurn;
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
  // For example, input 100 with 20 written and 30 read gives 150; the sums saturate rather than
  // wrap.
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

AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage) {
  AnthropicUsage out;
  out.input_tokens = usage.input_tokens;
  out.output_tokens = usage.output_tokens;
  // This undoes the sum above: input 150 with 30 cached and 20 written gives Anthropic input 100,
  // cache reads 30 and cache writes 20. Cache reads are set whenever details exist, even at zero,
  // while cache writes are set only when nonzero.
  if (const auto& details = usage.input_tokens_details) {
    out.input_tokens = minus_or_zero(out.input_tokens, details->cached_tokens);
    out.cache_read_input_tokens = details->cached_tokens;
    if (details->cache_write_tokens.value_or(0) != 0) {
      out.input_tokens = minus_or_zero(out.input_tokens, *details->cache_write_tokens);
      out.cache_creation_input_tokens = details->cache_write_tokens;
    }
  }
  // Reasoning tokens become thinking details only when nonzero.
  if (usage.output_tokens_details && usage.output_tokens_details->reasoning_tokens != 0)
    out.output_tokens_details =
        AnthropicOutputTokensDetails{usage.output_tokens_details->reasoning_tokens};
  return out;
}

AnthropicUsage anthropic_usage_or_default(const std::optional<Usage>& usage,
                                          WarningContext& warnings) {
  if (usage) return anthropic_usage_from_open_responses_usage(*usage);
  warnings.warn("usage", WarningAction::Added,
                "Anthropic response requires usage; synthesized default usage");
  // A default-constructed usage, recorded as an Added warning.
  return {};
}

std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field) {
  // kDefaultTierNames pairs both the response's standard name and the request's standard_only name
  // with the hub's default tier.
  return service_tier_into_open_responses(tier.text(), kDefaultTierNames, "Anthropic service_tier",
                                          warnings, field);
}

std::optional<AnthropicServiceTier> anthropic_service_tier_from_open_responses(
    ServiceTier tier, WarningContext& warnings) {
  // Priority maps directly; Default and Flex fall through to standard, with Flex recording a
  // Changed warning.
  switch (tier) {
    case ServiceTier::Auto:
      // A request may ask for auto; a response names the tier that served it.
      warnings.warn("service_tier", WarningAction::Dropped,
                    "service_tier=auto is not available in Anthropic responses and was dropped");
      return std::nullopt;
    case ServiceTier::Priority:
      return AnthropicServiceTier{AnthropicKnownServiceTier::Priority};
    case ServiceTier::Flex:
      warnings.warn("service_tier", WarningAction::Changed,
                    "service_tier=flex is not available in Anthropic and was mapped to standard");
      break;
    case ServiceTier::Default:
      break;
  }
  return AnthropicServiceTier{AnthropicKnownServiceTier::Standard};
}

AnthropicServiceTier anthropic_request_service_tier_from_open_responses(ServiceTier tier,
                                                                        WarningContext& warnings) {
  // Requests use their own names: Default and Flex become standard_only, and Auto and Priority
  // become auto, with Priority recording a warning.
  switch (tier) {
    case ServiceTier::Auto:
      break;
    case ServiceTier::Default:
      return request_tier(AnthropicRequestServiceTier::StandardOnly);
    case ServiceTier::Flex:
      warnings.warn(
          "service_tier", WarningAction::Changed,
          "service_tier=flex is not available in Anthropic and was mapped to standard_only");
      return request_tier(AnthropicRequestServiceTier::StandardOnly);
    case ServiceTier::Priority:
      warnings.warn("service_tier", WarningAction::Changed,
                    "service_tier=priority is not available in Anthropic requests and was mapped "
                    "to auto");
      break;
  }
  return request_tier(AnthropicRequestServiceTier::Auto);
}

JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field) {
  // Non-object JSON such as "[1]" keeps the first message, and a parse error replaces it. Either
  // way a Changed warning is recorded under `field` and the result is {}.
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

}  // namespace vantorel

// Values whose forms differ between Anthropic Messages and Open Responses, each
// mapping beside its other direction: stop reasons, usage counts, service tiers
// and tool input. A value without an exact counterpart is replaced or dropped
// with a warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "anthropic/names.h"
#include "anthropic/usage.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/enums.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

// ---- Stop reasons: a turn cut short is an incomplete response.

// "max_output_tokens" for output cut short (by max_tokens or the context window),
// "stop_sequence", "pause_turn", or "content_filter" for a refusal; none for a
// finished turn.
std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason);

// Why a finished response stopped: its incomplete reason as above (an unknown one
// is max_tokens), else tool_use when its output holds a function call, else
// end_turn.
AnthropicStopReason anthropic_stop_reason(const OpenResponsesResponse& response);

// ---- Usage.

// Input counts include the cache reads and writes, which Anthropic counts apart;
// sums stop at the largest count.
Usage open_responses_usage_from_anthropic_usage(const AnthropicUsage& usage);

// Input without the cache reads and writes, which Anthropic reports apart.
AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage);

// Anthropic requires usage: zero counts, with a warning, stand for none.
AnthropicUsage anthropic_usage_or_default(const std::optional<Usage>& usage,
                                          WarningContext& warnings);

// ---- Service tiers.

// auto and priority by name; standard (what a response reports) and
// standard_only (what a request asks for) as default; any other text naming a
// tier of the hub ("flex", "default") as that tier; any other text is dropped
// with a warning under `field`.
std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field);

// The tier of a response: default is "standard"; flex has no Anthropic tier and
// becomes "standard" with a warning; auto names no tier and is dropped with a
// warning.
std::optional<AnthropicServiceTier> anthropic_service_tier_from_open_responses(
    ServiceTier tier, WarningContext& warnings);

// The tier a request asks for, "auto" or "standard_only": default is
// "standard_only", flex becomes it with a warning, priority becomes "auto" with
// a warning.
AnthropicServiceTier anthropic_request_service_tier_from_open_responses(ServiceTier tier,
                                                                        WarningContext& warnings);

// ---- Tool input.

// Function-call arguments as a tool input, which Anthropic takes only as an
// object: text that is not one JSON object records {field, Changed, ...} and
// gives {}.
JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field);

}  // namespace vantorel

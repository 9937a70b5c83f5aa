// Values whose forms differ between the dialects: stop reasons, usage counts,
// service tiers and tool input. A value without an exact counterpart is replaced
// or dropped with a warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "anthropic/names.h"
#include "anthropic/usage.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/enums.h"
#include "open_responses/usage.h"

namespace vantorel {

// "max_output_tokens" for output cut short (by max_tokens or the context window),
// "stop_sequence", "pause_turn", or "content_filter" for a refusal; none for a
// finished turn.
std::optional<std::string> open_responses_incomplete_reason_from_stop_reason(
    std::optional<AnthropicStopReason> stop_reason);

// Input counts include the cache reads and writes, which Anthropic counts apart;
// sums stop at the largest count.
Usage open_responses_usage_from_anthropic_usage(const AnthropicUsage& usage);

// Function-call arguments as a tool input, which Anthropic takes only as an
// object: text that is not one JSON object records {field, Changed, ...} and
// gives {}.
JsonValue anthropic_tool_input_from_arguments(std::string_view arguments, WarningContext& warnings,
                                              std::string_view field);

// auto, standard and priority by name; the texts "flex", "default" and
// "standard_only" (what requests ask for) as the hub's tiers; any other text is
// dropped with a warning under `field`.
std::optional<ServiceTier> anthropic_service_tier_into_open_responses(AnthropicServiceTier tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field);

}  // namespace vantorel

// What the whole-response and the stream conversions into Anthropic share: the
// usage, the service tier, and what a web search call searched for and found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "anthropic/names.h"
#include "anthropic/search_results.h"
#include "anthropic/usage.h"
#include "convert/warning.h"
#include "open_responses/enums.h"
#include "open_responses/items.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

// Input without the cache reads and writes, which Anthropic reports apart.
AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage);

// Anthropic requires usage: zero counts, with a warning, stand for none.
AnthropicUsage anthropic_usage_or_default(const std::optional<Usage>& usage,
                                          WarningContext& warnings);

// The tier of a response: default is "standard"; flex has no Anthropic tier and
// becomes "standard" with a warning; auto names no tier and is dropped with a
// warning.
std::optional<AnthropicServiceTier> anthropic_service_tier_from_open_responses(
    ServiceTier tier, WarningContext& warnings);

// The query of a search action; empty for any other action or none.
std::string web_search_call_query(const OutputItem::WebSearchCall& call);

// Why a finished response stopped: its incomplete reason (content_filter is a
// refusal, an unknown one max_tokens), else tool_use when its output holds a
// function call, else end_turn.
AnthropicStopReason anthropic_stop_reason(const OpenResponsesResponse& response);

// One result per source of a search action; a failed call is the lone error
// object Anthropic itself sends.
AnthropicWebSearchToolResultContent web_search_call_results(const OutputItem::WebSearchCall& call);

// The thinking text of a reasoning summary: its text and summary_text parts,
// one per line; other parts are skipped.
std::string reasoning_summary_text(const std::vector<ContentPart>& summary);

// What a summary part adds to that thinking text (none for the skipped parts), and
// what stands between two parts: a stream joins its parts the same way.
const std::string* reasoning_summary_part_text(const ContentPart& part);
inline constexpr char reasoning_summary_separator = '\n';

}  // namespace vantorel

/*
 * Maps parts of an Open Responses response onto their Anthropic counterparts: usage counts,
 * service tier, stop reason, web search calls and reasoning summaries. Each function reads only
 * its arguments. Those given a WarningContext record what they drop, change or add.
 */
#include "anthropic/convert/from_open_responses_parts.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

namespace {

// Subtraction that stops at zero instead of wrapping around.
uint64_t minus_or_zero(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

const WebSearchAction::Search* search_of(const OutputItem::WebSearchCall& call) {
  return call.action ? std::get_if<WebSearchAction::Search>(&call.action->value) : nullptr;
}

bool is_function_call(const OutputItem& item) {
  return std::holds_alternative<OutputItem::FunctionCall>(item.value);
}

}  // namespace

AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage) {
  AnthropicUsage out;
  out.input_tokens = usage.input_tokens;
  out.output_tokens = usage.output_tokens;
  if (const auto& details = usage.input_tokens_details) {
    // Input is split into uncached, cache-read and cache-write counts. Example: 100 input tokens
    // with 30 cached and 20 written give input_tokens 50, cache_read_input_tokens 30 and
    // cache_creation_input_tokens 20.
    out.input_tokens = minus_or_zero(out.input_tokens, details->cached_tokens);
    out.cache_read_input_tokens = details->cached_tokens;
    // Cache reads are set whenever details exist, even to zero; cache writes are set only when
    // nonzero.
    if (details->cache_write_tokens.value_or(0) != 0) {
      out.input_tokens = minus_or_zero(out.input_tokens, *details->cache_write_tokens);
      out.cache_creation_input_tokens = details->cache_write_tokens;
    }
  }
  // Reasoning details are carried only for a nonzero count.
  if (usage.output_tokens_details && usage.output_tokens_details->reasoning_tokens != 0)
    out.output_tokens_details =
        AnthropicOutputTokensDetails{usage.output_tokens_details->reasoning_tokens};
  return out;
}

AnthropicUsage anthropic_usage_or_default(const std::optional<Usage>& usage,
                                          WarningContext& warnings) {
  if (usage) return anthropic_usage_from_open_responses_usage(*usage);
  // An absent usage becomes a default-constructed AnthropicUsage, with the warning marking it as
  // added.
  warnings.warn("usage", WarningAction::Added,
                "Anthropic response requires usage; synthesized default usage");
  return {};
}

std::optional<AnthropicServiceTier> anthropic_service_tier_from_open_responses(
    ServiceTier tier, WarningContext& warnings) {
  switch (tier) {
    case ServiceTier::Auto:
      // A request may ask for auto; a response names the tier that served it.
      warnings.warn("service_tier", WarningAction::Dropped,
                    "service_tier=auto is not available in Anthropic responses and was dropped");
      return std::nullopt;
    case ServiceTier::Priority:
      return AnthropicServiceTier{AnthropicKnownServiceTier::Priority};
    case ServiceTier::Flex:
      // Flex becomes the standard tier with a Changed warning; Default maps there silently.
      warnings.warn("service_tier", WarningAction::Changed,
                    "service_tier=flex is not available in Anthropic and was mapped to standard");
      break;
    case ServiceTier::Default:
      break;
  }
  return AnthropicServiceTier{AnthropicKnownServiceTier::Standard};
}

AnthropicStopReason anthropic_stop_reason(const OpenResponsesResponse& response) {
  if (response.status == ResponseStatus::Incomplete) {
    const auto& details = response.incomplete_details;
    // An incomplete response without details, or with any other reason, reads as max_tokens.
    if (details && details->reason == "pause_turn") return AnthropicStopReason::PauseTurn;
    if (details && details->reason == "stop_sequence") return AnthropicStopReason::StopSequence;
    // Not max_tokens: a client would retry the refused turn with more tokens.
    if (details && details->reason == "content_filter") return AnthropicStopReason::Refusal;
    return AnthropicStopReason::MaxTokens;
  }
  // Every function call is a tool_use block the client must answer, wherever it stands.
  return std::ranges::any_of(response.output, is_function_call) ? AnthropicStopReason::ToolUse
                                                                : AnthropicStopReason::EndTurn;
}

std::string web_search_call_query(const OutputItem::WebSearchCall& call) {
  const auto* search = search_of(call);
  // Empty when the call has no action, a non-search action or no query.
  return search && search->query ? *search->query : "";
}

AnthropicWebSearchToolResultContent web_search_call_results(const OutputItem::WebSearchCall& call) {
  // A failed call becomes an error result whatever sources it listed.
  if (call.status == WebSearchCallStatus::Failed)
    return {
        AnthropicWebSearchToolResultErrorObject{AnthropicWebSearchToolResultError{"unavailable"}}};
  std::vector<AnthropicWebSearchToolResultItem> results;
  if (const auto* search = search_of(call)) {
    results.reserve(search->sources.size());
    // Only each source's URL survives; the other result fields stay empty.
    for (const WebSearchSource& source : search->sources)
      results.push_back({AnthropicWebSearchResult{source.url, "", "", std::nullopt}});
  }
  // A search without sources, or any other action, gives an empty result list rather than an
  // error.
  return {std::move(results)};
}

const std::string* reasoning_summary_part_text(const ContentPart& part) {
  // Only text and summary text parts carry text; any other part gives null.
  if (const auto* t = std::get_if<ContentPart::Text>(&part.value)) return &t->text;
  if (const auto* s = std::get_if<ContentPart::SummaryText>(&part.value)) return &s->text;
  return nullptr;
}

std::string reasoning_summary_text(const std::vector<ContentPart>& summary) {
  std::string out;
  bool first = true;
  for (const ContentPart& part : summary) {
    const std::string* text = reasoning_summary_part_text(part);
    // Skipped parts add no separator, so separators stand only between kept texts.
    if (!text) continue;
    if (!first) out += reasoning_summary_separator;
    out += *text;
    first = false;
  }
  return out;
}

}  // namespace vantorel

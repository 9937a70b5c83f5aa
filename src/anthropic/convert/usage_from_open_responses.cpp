/*
 * Turns Open Responses usage into Anthropic usage: cache reads, and cache writes when nonzero,
 * come out of the input count into their own fields, and reasoning tokens pass only when nonzero.
 */
#include "anthropic/convert/usage_from_open_responses.h"

#include <cstdint>

namespace vantorel {

namespace {

// Clamped subtraction: 5 minus 8 gives 0 instead of wrapping the unsigned count.
uint64_t minus_or_zero(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage) {
  AnthropicUsage out;
  out.input_tokens = usage.input_tokens;
  out.output_tokens = usage.output_tokens;
  if (const auto& details = usage.input_tokens_details) {
    out.input_tokens = minus_or_zero(out.input_tokens, details->cached_tokens);
    out.cache_read_input_tokens = details->cached_tokens;
    if (details->cache_write_tokens.value_or(0) != 0) {
      // With input 100, cached 30 and written 20, input becomes 70, then 50.
      out.input_tokens = minus_or_zero(out.input_tokens, *details->cache_write_tokens);
      out.cache_creation_input_tokens = details->cache_write_tokens;
    }
  }
  if (usage.output_tokens_details && usage.output_tokens_details->reasoning_tokens != 0)
    out.output_tokens_details =
        AnthropicOutputTokensDetails{usage.output_tokens_details->reasoning_tokens};
  return out;
}

}  // namespace vantorel

// Open Responses usage as Anthropic counts it: input without the cache reads
// and writes, which Anthropic reports apart.
#pragma once

#include "anthropic/usage.h"
#include "open_responses/usage.h"

namespace vantorel {

AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage);

}  // namespace vantorel

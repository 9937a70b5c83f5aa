// An Open Responses request as an Anthropic Messages request.
#pragma once

#include <optional>

#include "anthropic/request.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "open_responses/request.h"

namespace vantorel {

// Fails only when max_output_tokens is 0. Everything Anthropic cannot carry is
// dropped or changed with a warning, in the order of the steps: input, tools,
// tool choice, reasoning, text format, service tier, unsupported keys.
// `options`: strip_encrypted_reasoning leaves reasoning items out.
Converted<AnthropicRequest> anthropic_request_from_open_responses(
    OpenResponsesRequest request, const std::optional<ConversionConfig>& options);

}  // namespace vantorel

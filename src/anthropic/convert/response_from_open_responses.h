// A whole Open Responses response as a whole Anthropic Messages response.
#pragma once

#include <vector>

#include "anthropic/output_blocks.h"
#include "anthropic/response.h"
#include "convert/warning.h"
#include "open_responses/response.h"

namespace vantorel {

// Only a finished response converts: queued, in-progress and failed ones, and
// one that carries an error, are refused (InvalidInput).
Converted<AnthropicResponse> anthropic_response_from_open_responses(OpenResponsesResponse response);

// The content blocks of the output items: the thinking blocks in item order,
// then the others in item order.
std::vector<AnthropicOutputContentBlock> anthropic_content_blocks_from_open_responses_output(
    std::vector<OutputItem> output, WarningContext& warnings);

}  // namespace vantorel

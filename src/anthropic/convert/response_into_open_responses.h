// A whole Anthropic Messages response as a whole Open Responses response.
#pragma once

#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/output_blocks.h"
#include "anthropic/response.h"
#include "convert/output_accum.h"
#include "convert/warning.h"
#include "open_responses/response.h"

namespace vantorel {

// Never fails: every Anthropic response has an Open Responses form; what does
// not fit is dropped or changed with a warning.
Converted<OpenResponsesResponse> anthropic_response_into_open_responses(AnthropicResponse response);

// Appends the items of the blocks: text blocks gather into assistant messages,
// every other kind is an item of its own.
void open_responses_output_from_anthropic_content(OpenResponsesOutputAccum& accum,
                                                  std::vector<AnthropicOutputContentBlock> content,
                                                  AnthropicConversionContext& context);

}  // namespace vantorel

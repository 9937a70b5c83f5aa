// The content parts of Open Responses input as Anthropic blocks: text, images
// and files, in a message or in a tool result.
#pragma once

#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/tool_result.h"
#include "convert/warning.h"
#include "open_responses/content.h"

namespace vantorel {

// A message's parts ("content[j]" in warnings). Empty texts, images without a
// URL and files Anthropic cannot read give no block.
std::vector<AnthropicInputContentBlock> anthropic_blocks_from_open_responses_parts(
    std::vector<InputContentPart> parts, WarningContext& ctx);

// A tool output's parts ("output[j]" in warnings), by the same rule.
std::vector<AnthropicToolResultBlock> anthropic_tool_result_blocks_from_open_responses_parts(
    std::vector<InputContentPart> parts, WarningContext& ctx);

}  // namespace vantorel

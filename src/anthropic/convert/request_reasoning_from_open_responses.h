// An Open Responses reasoning item in an Anthropic request: the thinking block
// it was, when Anthropic can check it.
#pragma once

#include <optional>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "open_responses/items.h"

namespace vantorel {

// What the item carries (`anthropic_reasoning_content`), as in a response, but
// for a thinking block, which Anthropic takes only signed: unsigned thinking is
// dropped with a warning. All reasoning is left out when the context strips
// encrypted reasoning.
std::optional<AnthropicInputContentBlock> anthropic_block_from_open_responses_reasoning(
    Tagged::Reasoning reasoning, AnthropicConversionContext& context);

}  // namespace vantorel

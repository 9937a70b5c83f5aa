// An Open Responses reasoning item in an Anthropic request: the thinking block
// it was, when Anthropic can check it.
#pragma once

#include <optional>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "open_responses/items.h"

namespace vantorel {

// A signed summary is a thinking block, a signature alone a redacted thinking
// block. Unsigned thinking and an empty item are dropped with a warning; all
// reasoning is left out when the context strips encrypted reasoning.
std::optional<AnthropicInputContentBlock> anthropic_block_from_open_responses_reasoning(
    Tagged::Reasoning reasoning, AnthropicConversionContext& context);

}  // namespace vantorel

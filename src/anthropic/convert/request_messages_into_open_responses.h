// The system prompt and messages of an Anthropic request as Open Responses
// input items.
#pragma once

#include <optional>
#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "anthropic/settings.h"
#include "open_responses/items.h"

namespace vantorel {

// Never fails. System blocks become developer messages (never joined); within a
// message, parts gather into message items and every other block is an item of
// its own. A server tool call waits for its result, possibly in a later
// message; one never answered ends the list as an unfinished call.
std::vector<Tagged> open_responses_input_from_anthropic(std::optional<AnthropicSystem> system,
                                                        std::vector<AnthropicMessage> messages,
                                                        AnthropicConversionContext& context);

}  // namespace vantorel

// The input of an Open Responses request as the messages and system prompt of
// an Anthropic request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "anthropic/content_blocks.h"
#include "anthropic/convert/context.h"
#include "anthropic/settings.h"
#include "open_responses/items.h"

namespace vantorel {

struct AnthropicConversation {
  std::vector<AnthropicMessage> messages;
  std::optional<AnthropicSystem> system;
};

// Never fails. Consecutive items of one role share one message. Instruction
// messages become the system prompt, after `instructions`, unless the model
// takes system messages mid-conversation (`mid_conversation_system`) and their
// place allows it.
AnthropicConversation anthropic_messages_from_open_responses_input(
    OpenResponsesInput input, std::optional<std::string> instructions, bool mid_conversation_system,
    AnthropicConversionContext& context);

}  // namespace vantorel

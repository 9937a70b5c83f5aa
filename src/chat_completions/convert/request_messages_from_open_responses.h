// The input of an Open Responses request as Chat Completions messages.
#pragma once

#include <vector>

#include "chat_completions/messages.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// Appends to `messages`, which may already hold some. A text input is one user
// message; consecutive tool calls share one assistant message.
void open_responses_input_into_chat_completions_messages(
    OpenResponsesInput input, std::vector<ChatCompletionsMessage>& messages, WarningContext& ctx);

}  // namespace vantorel

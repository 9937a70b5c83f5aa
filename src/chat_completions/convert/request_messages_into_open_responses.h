// The messages of a Chat Completions request as Open Responses input items.
#pragma once

#include <vector>

#include "chat_completions/messages.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// Each message gives its items in order; an assistant message gives its text,
// refusal, reasoning and tool calls as separate items. Content that comes out
// empty gives no item.
std::vector<Tagged> chat_completions_messages_into_open_responses_input(
    std::vector<ChatCompletionsMessage> messages, WarningContext& ctx);

}  // namespace vantorel

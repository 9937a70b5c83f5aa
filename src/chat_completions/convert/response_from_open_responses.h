// A whole Open Responses response flattened into a one-choice Chat Completions
// response.
#pragma once

#include <string_view>
#include <vector>

#include "chat_completions/response.h"
#include "convert/warning.h"
#include "open_responses/enums.h"
#include "open_responses/response.h"

namespace vantorel {

// Never fails: whatever a Chat Completions message cannot hold is dropped with a
// warning.
Converted<ChatCompletionsOpenAiResponse> chat_completions_response_from_open_responses(
    OpenResponsesResponse response);

// The whole output list as one assistant message: its texts joined as a stream
// joins them (ChatCompletionsJoinedText), annotation offsets moved onto the
// joined text, tool calls listed in order.
ChatCompletionsAssistantMessage open_responses_output_into_chat_completions_message(
    std::vector<OutputItem> output, WarningContext& ctx);

// The counts under their Chat Completions names; a details record only when the
// response has one. The whole response and the stream's usage chunk share it.
ChatCompletionsUsage open_responses_usage_into_chat_completions(const Usage& usage);

// "auto", "default", "flex" or "priority".
std::string_view open_responses_service_tier_into_chat_completions(ServiceTier tier);

}  // namespace vantorel

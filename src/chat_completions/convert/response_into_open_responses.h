// A whole Chat Completions response (its first choice) as an Open Responses
// response, with ids derived from the response id so that the output is a pure
// function of the input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions/response.h"
#include "convert/warning.h"
#include "open_responses/enums.h"
#include "open_responses/response.h"

namespace vantorel {

// Throws ConvertError::invalid_input("chat completions response has no choices"),
// its only failure.
Converted<OpenResponsesResponse> chat_completions_response_into_open_responses(
    ChatCompletionsOpenAiResponse response);

// The output items of one choice, in the order reasoning, message, tool calls;
// `seed` is the id of the response being built.
std::vector<OutputItem> chat_completions_message_into_open_responses_items(
    std::string_view seed, ChatCompletionsChoice choice, WarningContext& ctx);

// Never warns; the counts Usage has no place for are reported by
// chat_completions_usage_warn_unsupported_details.
Usage chat_completions_usage_into_open_responses(const ChatCompletionsUsage& usage);

// One warning per audio or prediction count that is given (0 included), fields
// under `prefix`.
void chat_completions_usage_warn_unsupported_details(const ChatCompletionsUsage& usage,
                                                     WarningContext& ctx, std::string_view prefix);

// Exact names map as they are; "scale" becomes priority; anything else is
// dropped. Warnings go to the field "service_tier".
std::optional<ServiceTier> chat_completions_service_tier_into_open_responses(std::string tier,
                                                                             WarningContext& ctx);

}  // namespace vantorel

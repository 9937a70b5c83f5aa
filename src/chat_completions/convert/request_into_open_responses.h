// A whole Chat Completions request taken into an Open Responses request.
#pragma once

#include "chat_completions/request.h"
#include "convert/warning.h"
#include "open_responses/request.h"

namespace vantorel {

// Never fails: whatever Open Responses cannot carry is dropped or changed, and
// each loss is recorded as a warning, in the order the request's keys are visited.
Converted<OpenResponsesRequest> chat_completions_request_into_open_responses(
    ChatCompletionsOpenAiRequest request);

}  // namespace vantorel

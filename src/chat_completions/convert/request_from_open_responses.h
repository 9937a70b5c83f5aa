// A whole Open Responses request taken into a Chat Completions request.
#pragma once

#include "chat_completions/request.h"
#include "convert/warning.h"
#include "open_responses/request.h"

namespace vantorel {

// Never fails: whatever Chat Completions cannot express is dropped or changed,
// and each loss is recorded as a warning, in the order the request's keys are
// visited.
Converted<ChatCompletionsOpenAiRequest> chat_completions_request_from_open_responses(
    OpenResponsesRequest request);

}  // namespace vantorel

// Turns a whole Open Responses response into the stream of events that would have
// produced it. Every text goes out whole, in one delta.
#pragma once

#include <vector>

#include "convert/warning.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// Never fails; a non-terminal status is decomposed as completed with a warning.
Converted<std::vector<OpenResponsesStreamEvent>> open_responses_response_decompose_to_stream(
    OpenResponsesResponse response);

}  // namespace vantorel

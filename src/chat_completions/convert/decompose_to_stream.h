// Turns a whole Chat Completions response into the chunk stream a Chat
// Completions server would have sent for the same answer. Every text goes out
// whole, in one delta.
#pragma once

#include <vector>

#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"

namespace vantorel {

// Only the first choice is decomposed. Throws ConvertError (InvalidInput) when
// the response has no choice.
Converted<std::vector<ChatCompletionsStreamChunk>> chat_completions_response_decompose_to_stream(
    ChatCompletionsOpenAiResponse response);

}  // namespace vantorel

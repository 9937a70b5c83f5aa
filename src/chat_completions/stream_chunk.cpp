/*
 * Defines the engine's text entry points for one Chat Completions stream chunk.
 */
#include "chat_completions/stream_chunk.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_EVENT_IO(ChatCompletionsStreamChunk);

}  // namespace vantorel

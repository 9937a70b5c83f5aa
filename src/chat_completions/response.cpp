/*
 * Instantiates reading and writing for the whole Chat Completions response.
 */
#include "chat_completions/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(ChatCompletionsOpenAiResponse);

}  // namespace vantorel

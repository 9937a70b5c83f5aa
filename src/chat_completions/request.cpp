#include "chat_completions/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(ChatCompletionsOpenAiRequest);

}  // namespace vantorel

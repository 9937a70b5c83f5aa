#include "chat_completions/request.h"

namespace vantorel {

VANTOREL_IO(ChatCompletionsOpenAiRequest);

}  // namespace vantorel

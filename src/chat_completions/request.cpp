#include "chat_completions/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(ChatCompletionsOpenAiRequest);
// The allowed-tools entries a conversion makes are kept as the value they write.
template JsonValue to_json_value<ChatCompletionsAllowedTool>(const ChatCompletionsAllowedTool&);

}  // namespace vantorel

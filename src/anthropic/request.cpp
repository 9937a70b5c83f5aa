#include "anthropic/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(AnthropicRequest);
// The server tools a conversion makes are kept as the value they write.
template JsonValue to_json_value<AnthropicServerTool>(const AnthropicServerTool&);

}  // namespace vantorel

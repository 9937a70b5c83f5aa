#include "anthropic/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(AnthropicResponse);

}  // namespace vantorel

#include "anthropic/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_IO(AnthropicRequest);

}  // namespace vantorel

/*
 * Expands VANTOREL_EVENT_IO for AnthropicStreamEvent with the reader and writer headers in scope.
 */
#include "anthropic/stream_event.h"

#include "anthropic/response.h"
#include "de/read.h"
#include "de/write.h"

namespace vantorel {

VANTOREL_EVENT_IO(AnthropicStreamEvent);

}  // namespace vantorel

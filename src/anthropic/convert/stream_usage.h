// The usage a stream reports: message_start gives the whole record, and each
// message_delta may repeat only some counts (often just the output count).
#pragma once

#include "anthropic/usage.h"

namespace vantorel {

// Lays a message_delta usage over the usage held so far, field by field: a count
// the delta leaves out keeps its held value.
void lay_message_delta_usage(AnthropicUsage& held, const AnthropicMessageDeltaUsage& delta);

// The whole usage in the form a message_delta carries.
AnthropicMessageDeltaUsage message_delta_usage(AnthropicUsage usage);

}  // namespace vantorel

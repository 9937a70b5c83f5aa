// An Anthropic Messages request as an Open Responses request.
#pragma once

#include <optional>

#include "anthropic/request.h"
#include "convert/format.h"
#include "convert/warning.h"
#include "open_responses/request.h"

namespace vantorel {

// Never fails: whatever the hub cannot carry is dropped or rewritten with a
// warning, or dropped silently where nothing is lost that a client relies on.
// `options`: strip_encrypted_reasoning leaves out signatures and redacted
// thinking.
Converted<OpenResponsesRequest> anthropic_request_into_open_responses(
    AnthropicRequest request, const std::optional<ConversionConfig>& options);

}  // namespace vantorel

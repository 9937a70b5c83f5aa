// Open Responses tool search items in an Anthropic request: the call as the
// server tool use it was, the tools it found as tool references.
#pragma once

#include <cstddef>

#include "anthropic/content_blocks.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// An assistant block. A call without a call id is named by its input `position`.
AnthropicInputContentBlock anthropic_block_from_tool_search_call(Tagged::ToolSearchCall call,
                                                                 size_t position);

// A user block answering the call of the same id: a tool result for a search the
// client ran, a tool search result for one the server ran. Only function tools
// can be referenced; the others are dropped with a warning.
AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   size_t position,
                                                                   WarningContext& ctx);

}  // namespace vantorel

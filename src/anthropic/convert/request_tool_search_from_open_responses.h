// Open Responses tool search items in an Anthropic request: the call as the
// server tool use it was, the tools it found as tool references.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "anthropic/content_blocks.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// The id of a tool search item's block: its call id, or, without one, a name
// made of the item's input `position`.
std::string anthropic_tool_search_id(std::optional<std::string> call_id, size_t position);

// An assistant block with the id `id`.
AnthropicInputContentBlock anthropic_block_from_tool_search_call(Tagged::ToolSearchCall call,
                                                                 std::string id);

// A user block answering the call of the id `id`: a tool result for a search the
// client ran, a tool search result for one the server ran. Only function tools
// can be referenced; the others are dropped with a warning.
AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx);

}  // namespace vantorel

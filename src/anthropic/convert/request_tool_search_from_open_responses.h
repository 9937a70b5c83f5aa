// Open Responses tool search items in an Anthropic request: the call as the
// server tool use it was, the tools it found as tool references.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "anthropic/content_blocks.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

// An assistant block with the id `id`.
AnthropicInputContentBlock anthropic_block_from_tool_search_call(Tagged::ToolSearchCall call,
                                                                 std::string id);

// What answers a failed search of the call of the id `id`, in the assistant
// message after it: Anthropic refuses a server tool use left without a result,
// in that request and every later one of the conversation. The hub keeps no
// error code, so the server's "unavailable" says it.
AnthropicInputContentBlock anthropic_tool_search_error_block(std::string id);

// A search the server ran answers in the assistant message, after its call, as a
// web search does; one the client ran answers as a tool result, in a user message.
inline AnthropicRole anthropic_role_of_tool_search_output(const Tagged::ToolSearchOutput& output) {
  return output.execution == ToolSearchExecution::Client ? AnthropicRole::User
                                                         : AnthropicRole::Assistant;
}

// The block answering the call of the id `id`: a tool result for a search the
// client ran, a tool search result for one the server ran. Only function tools
// can be referenced; the others are dropped with a warning.
AnthropicInputContentBlock anthropic_block_from_tool_search_output(Tagged::ToolSearchOutput output,
                                                                   std::string id,
                                                                   WarningContext& ctx);

}  // namespace vantorel

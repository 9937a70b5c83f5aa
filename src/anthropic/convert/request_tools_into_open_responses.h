// The tools and tool choice of an Anthropic request as Open Responses'.
#pragma once

#include <optional>

#include "anthropic/tools.h"
#include "convert/warning.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// A client tool is a function tool. A server tool is judged by its "type"
// alone: web search and tool search convert, others give none (the caller
// reports them).
std::optional<OpenResponsesTool> open_responses_tool_from_anthropic(AnthropicToolUnion tool,
                                                                    WarningContext& warnings);

// disable_parallel_tool_use is carried by
// open_responses_parallel_tool_calls_from_anthropic.
ToolChoice open_responses_tool_choice_from_anthropic(AnthropicToolChoice choice);

// False when the choice disables parallel tool use, else none: parallel calls
// are the default on both sides.
std::optional<bool> open_responses_parallel_tool_calls_from_anthropic(
    const AnthropicToolChoice& choice);

}  // namespace vantorel

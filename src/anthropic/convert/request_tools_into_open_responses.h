// The tools and tool choice of an Anthropic request as Open Responses'.
#pragma once

#include <optional>

#include "anthropic/tools.h"
#include "convert/warning.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// A client tool is a function tool. A server tool, kept as JSON, is judged by
// its "type" alone: web search and tool search convert, others vanish silently.
std::optional<OpenResponsesTool> open_responses_tool_from_anthropic(AnthropicToolUnion tool,
                                                                    WarningContext& warnings);

// disable_parallel_tool_use is dropped without a warning.
ToolChoice open_responses_tool_choice_from_anthropic(AnthropicToolChoice choice);

}  // namespace vantorel

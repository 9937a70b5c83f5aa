// The tools and tool choice of an Open Responses request as Anthropic's.
#pragma once

#include <optional>
#include <vector>

#include "anthropic/convert/context.h"
#include "anthropic/tools.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// One tools entry, or none for a tool Anthropic cannot run (custom tools, and
// tool search run by the client).
std::optional<AnthropicToolUnion> anthropic_tool_from_open_responses_tool(
    OpenResponsesTool tool, AnthropicConversionContext& context);

// Every tool in order; an empty result is kept.
std::vector<AnthropicToolUnion> collect_anthropic_tools(std::vector<OpenResponsesTool> tools,
                                                        AnthropicConversionContext& context);

// Never sets disable_parallel_tool_use.
std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(
    ToolChoice choice, AnthropicConversionContext& context);

}  // namespace vantorel

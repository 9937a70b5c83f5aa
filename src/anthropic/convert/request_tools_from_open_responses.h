// The tools and tool choice of an Open Responses request as Anthropic's.
#pragma once

#include <optional>
#include <string_view>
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

// The name a tools entry is called by; none for an entry without one.
std::optional<std::string_view> anthropic_tool_name(const AnthropicToolUnion& tool);

// Every tool in order; none when no tool remains. Anthropic refuses two tools of
// one name: the later is left out with {"tools[i]", Dropped, ...}.
std::optional<std::vector<AnthropicToolUnion>> collect_anthropic_tools(
    std::vector<OpenResponsesTool> tools, AnthropicConversionContext& context);

// Never sets disable_parallel_tool_use. A choice naming a tool that is not
// among the `tools` sent is dropped.
std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(
    ToolChoice choice, const std::optional<std::vector<AnthropicToolUnion>>& tools,
    AnthropicConversionContext& context);

}  // namespace vantorel

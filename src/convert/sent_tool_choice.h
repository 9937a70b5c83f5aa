// A tool choice may name only a tool the request sends, and may make the model
// call a tool only when one is sent: the APIs refuse a choice naming a tool that
// is missing from the tools list, and a forced choice without tools, so a
// converter drops such a choice (or allowed-tools entry) with a warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/warning.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

inline constexpr std::string_view kNamesUnsentTool = "names a tool that is not sent";
inline constexpr std::string_view kNoToolsRemain =
    "dropped because no representable tools remain after conversion";

// Whether `tools` holds a function or custom tool called `name`.
bool open_responses_tools_include(const std::optional<std::vector<OpenResponsesTool>>& tools,
                                  std::string_view name);

// The name a specific choice gives; none for a function choice without one.
const std::string* specific_tool_choice_name(const SpecificToolChoice& choice);

// The choice of a request that sends no tool: none, with {"tool_choice",
// Dropped, kNoToolsRemain}, for required and allowed tools, which make the model
// call a tool, and, unless `keep_auto_and_none`, for none and auto too. A
// specific choice comes back, for the name check to drop.
std::optional<ToolChoice> open_responses_tool_choice_without_tools(ToolChoice choice,
                                                                   WarningContext& ctx,
                                                                   bool keep_auto_and_none = true);

// None, with a warning on "tool_choice", for a specific choice whose name
// `tools` does not hold, and, when `tools` holds no tool, for a choice that
// makes the model call one; any other choice comes back as it is.
std::optional<ToolChoice> open_responses_tool_choice_of_sent_tools(
    ToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx);

}  // namespace vantorel

// A tool choice may name only a tool the request sends: the APIs refuse a
// choice naming a tool that is missing from the tools list, so a converter
// drops such a choice (or allowed-tools entry) with a warning.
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

// Whether `tools` holds a function or custom tool called `name`.
bool open_responses_tools_include(const std::optional<std::vector<OpenResponsesTool>>& tools,
                                  std::string_view name);

// The name a specific choice gives; none for a function choice without one.
const std::string* specific_tool_choice_name(const SpecificToolChoice& choice);

// None, with a warning on "tool_choice", for a specific choice whose name
// `tools` does not hold; any other choice comes back as it is.
std::optional<ToolChoice> open_responses_tool_choice_of_sent_tools(
    ToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx);

}  // namespace vantorel

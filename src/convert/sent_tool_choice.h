// A request sends a tool choice only beside a tool, and a named choice only for a
// tool it sends: the APIs refuse a choice naming a tool missing from the tools
// list, and OpenAI's Chat API any choice without tools. So every converter drops
// such a choice (or allowed-tools entry), with a warning where meaning is lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/warning.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

inline constexpr std::string_view kNamesUnsentTool = "names a tool that is not sent";
inline constexpr std::string_view kNoToolsRemain =
    "dropped because no representable tools remain after conversion";

// The name of a function or custom tool; none for a tool of another kind.
const std::string* open_responses_tool_name(const OpenResponsesTool& tool);

// Whether `tools` holds a tool that `name_of` names `name`: for one name, a walk
// through the list costs less than the set below.
template <class Tool, class NameOf>
bool tools_include(const std::optional<std::vector<Tool>>& tools, NameOf name_of,
                   std::string_view name) {
  if (!tools) return false;
  for (const Tool& tool : *tools)
    if (const std::string* tool_name = name_of(tool); tool_name && *tool_name == name) return true;
  return false;
}

// Whether `tools` holds a function or custom tool called `name`.
inline bool open_responses_tools_include(const std::optional<std::vector<OpenResponsesTool>>& tools,
                                         std::string_view name) {
  return tools_include(tools, open_responses_tool_name, name);
}

// The names `name_of` gives the tools, viewed in the list, which must outlive
// them: a list of allowed tools is checked against it one name at a time.
template <class Tool, class NameOf>
std::unordered_set<std::string_view> tool_names(const std::optional<std::vector<Tool>>& tools,
                                                NameOf name_of) {
  std::unordered_set<std::string_view> names;
  if (!tools) return names;
  names.reserve(tools->size());
  for (const Tool& tool : *tools)
    if (const std::string* name = name_of(tool)) names.insert(*name);
  return names;
}

// The name a specific choice gives; none for a function choice without one.
const std::string* specific_tool_choice_name(const SpecificToolChoice& choice);

// The tools a request sends: none for a list left empty, which sends no tool
// either way (and which some APIs refuse).
template <class Tool>
std::optional<std::vector<Tool>> sent_tools(std::vector<Tool> tools) {
  if (tools.empty()) return std::nullopt;
  return tools;
}

// Whether a request sends a tool: an empty list sends none.
template <class Tool>
bool sends_tools(const std::optional<std::vector<Tool>>& tools) {
  return tools && !tools->empty();
}

// Says that a choice making the model call a tool goes for want of tools:
// {"tool_choice", Dropped, kNoToolsRemain}.
void warn_tool_choice_without_tools(WarningContext& ctx);

// The choice of a request that sends no tool: none. Auto and none say nothing
// without tools and go without a word; required and allowed tools, which make
// the model call a tool, go with {"tool_choice", Dropped, kNoToolsRemain}. A
// specific choice comes back, for the name check to drop.
std::optional<ToolChoice> open_responses_tool_choice_without_tools(ToolChoice choice,
                                                                   WarningContext& ctx);

// The choice to convert beside the tools the target request sends: taken
// through the rule above when no tool is sent (none, or an empty list).
template <class Tool>
std::optional<ToolChoice> open_responses_tool_choice_beside(
    std::optional<ToolChoice> choice, const std::optional<std::vector<Tool>>& sent,
    WarningContext& ctx) {
  if (!choice || sends_tools(sent)) return choice;
  return open_responses_tool_choice_without_tools(std::move(*choice), ctx);
}

// None, with a warning on "tool_choice", for a specific choice whose name
// `tools` does not hold; when `tools` holds no tool (none, or an empty list),
// the rule above. Any other choice comes back as it is.
std::optional<ToolChoice> open_responses_tool_choice_of_sent_tools(
    ToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx);

}  // namespace vantorel

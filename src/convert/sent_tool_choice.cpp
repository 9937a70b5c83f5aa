/*
 * Filters a tool choice against the tools a converted request sends. It first checks whether any
 * tool is sent at all, then, for a choice naming a tool, whether that name is among the sent
 * function and custom tools. Each drop that loses meaning adds a warning on "tool_choice".
 */
#include "convert/sent_tool_choice.h"

#include <string>
#include <utility>
#include <variant>

namespace vantorel {

const std::string* open_responses_tool_name(const OpenResponsesTool& tool) {
  if (const auto* function = std::get_if<FunctionTool>(&tool.value)) return &function->name;
  if (const auto* custom = std::get_if<CustomTool>(&tool.value)) return &custom->name;
  return nullptr;
}

const std::string* specific_tool_choice_name(const SpecificToolChoice& choice) {
  return std::visit(
      overloaded{
          [](const SpecificToolChoice::Function& f) { return f.name ? &*f.name : nullptr; },
          [](const SpecificToolChoice::Custom& c) { return &c.name; },
      },
      choice.value);
}

void warn_tool_choice_without_tools(WarningContext& ctx) {
  ctx.warn("tool_choice", WarningAction::Dropped, std::string(kNoToolsRemain));
}

std::optional<ToolChoice> open_responses_tool_choice_without_tools(ToolChoice choice,
                                                                   WarningContext& ctx) {
  if (std::holds_alternative<SpecificToolChoice>(choice.value)) return choice;
  const auto* mode = std::get_if<ToolChoiceMode>(&choice.value);
  // A mode other than Required goes silently, while Required and every alternative that is not a
  // mode get the warning.
  if (!mode || *mode == ToolChoiceMode::Required) warn_tool_choice_without_tools(ctx);
  return std::nullopt;
}

std::optional<ToolChoice> open_responses_tool_choice_of_sent_tools(
    ToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx) {
  std::optional<ToolChoice> kept =
      open_responses_tool_choice_beside(std::optional(std::move(choice)), tools, ctx);
  // A specific choice survives the step above even when no tools are sent; the name check then
  // finds no tool, so it is dropped with kNamesUnsentTool.
  const auto* specific = kept ? std::get_if<SpecificToolChoice>(&kept->value) : nullptr;
  if (!specific) return kept;
  const std::string* name = specific_tool_choice_name(*specific);
  if (!name || open_responses_tools_include(tools, *name)) return kept;
  ctx.warn("tool_choice", WarningAction::Dropped, std::string(kNamesUnsentTool));
  return std::nullopt;
}

}  // namespace vantorel

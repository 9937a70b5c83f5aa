/*
 * Converts the tools and tool choice of an Open Responses request into Chat Completions form,
 * reporting each loss to the warning context. The public function converts the tools in order,
 * dropping web_search and tool_search with a warning, and stores what sent_tools makes of the
 * result in `out.tools`. It then passes the tool choice through open_responses_tool_choice_beside
 * and converts whatever comes back against `out.tools`. A specific choice, or an allowed-tools
 * entry, survives only if its name is among the converted tools, so the tools must be set before
 * the choice is converted.
 */
#include "chat_completions/convert/request_tools_from_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "convert/sent_tool_choice.h"
#include "de/io.h"

namespace vantorel {

namespace {

// The name of a function or custom tool; none for a tool of another kind.
const std::string* chat_completions_tool_name(const ChatCompletionsTool& tool) {
  // Web search and tool search tools carry no name here, so a choice can never match them.
  if (const auto* function = std::get_if<ChatCompletionsToolFunction>(&tool.value))
    return &function->function.name;
  if (const auto* custom = std::get_if<ChatCompletionsToolCustom>(&tool.value))
    return &custom->custom.name;
  return nullptr;
}

// Keeps the order of the choices, and each warning names the entry by its index `j`. A choice
// whose name is absent or not among `tools` is left out rather than failing the whole list.
std::vector<Checked<ChatCompletionsAllowedTool>> open_responses_allowed_tools_into_chat_completions(
    std::vector<SpecificToolChoice> choices,
    const std::optional<std::vector<ChatCompletionsTool>>& tools, WarningContext& ctx) {
  using A = ChatCompletionsAllowedTool;
  // The name lookup is built once for the whole loop, not once per entry.
  const auto names = tool_names(tools, chat_completions_tool_name);
  std::vector<Checked<A>> out;
  out.reserve(choices.size());
  for (size_t j = 0; j < choices.size(); ++j) {
    // A null name is reported as a function choice that lacks its name.
    const std::string* name = specific_tool_choice_name(choices[j]);
    if (!name) {
      ctx.warn(indexed("tool_choice.allowed_tools", j), WarningAction::Dropped,
               "function tool is missing name");
      continue;
    }
    if (!names.contains(*name)) {
      ctx.warn(indexed("tool_choice.allowed_tools", j), WarningAction::Dropped,
               std::string(kNamesUnsentTool));
      continue;
    }
    // Each entry keeps its kind: a function choice becomes a function entry and a custom choice a
    // custom entry. The names are moved out, which is allowed because `choices` was taken by
    // value.
    out.push_back(checked_of(
        std::visit(overloaded{
                       [](SpecificToolChoice::Function& f) {
                         return A{A::Function{ChatCompletionsAllowedToolName{std::move(f.name)}}};
                       },
                       [](SpecificToolChoice::Custom& c) {
                         return A{A::Custom{ChatCompletionsAllowedToolName{std::move(c.name)}}};
                       },
                   },
                   choices[j].value)));
  }
  return out;
}

// `i` is used only to place warnings at tools[i]; the tool itself is consumed.
std::optional<ChatCompletionsTool> chat_completions_tool_from_open_responses(size_t i,
                                                                             OpenResponsesTool tool,
                                                                             WarningContext& ctx) {
  // defer_loading has no Chat Completions counterpart and goes without a word.
  return std::visit(
      overloaded{
          [&](FunctionTool& t) -> std::optional<ChatCompletionsTool> {
            // Name, description, parameters and strict carry over field for field.
            return ChatCompletionsTool{ChatCompletionsToolFunction{ChatCompletionsFunctionDef{
                std::move(t.name), std::move(t.description), std::move(t.parameters), t.strict}}};
          },
          [&](CustomTool& t) -> std::optional<ChatCompletionsTool> {
            return ChatCompletionsTool{ChatCompletionsToolCustom{ChatCompletionsCustomToolDef{
                std::move(t.name), std::move(t.description), std::move(t.format)}}};
          },
          [&](WebSearchTool&) -> std::optional<ChatCompletionsTool> {
            // Returning none makes the caller skip this tool, so later tools keep their order but
            // not their original indexes.
            ctx.warn(indexed("tools", i), WarningAction::Dropped,
                     "web_search is not supported in Chat Completions request");
            return std::nullopt;
          },
          [&](ToolSearchTool&) -> std::optional<ChatCompletionsTool> {
            ctx.warn(indexed("tools", i), WarningAction::Dropped,
                     "tool_search is not supported in Chat Completions request");
            return std::nullopt;
          },
      },
      tool.value);
}

// `tools` are the converted tools, which a choice may name.
std::optional<ChatCompletionsToolChoice> open_responses_tool_choice_into_chat_completions(
    ToolChoice choice, const std::optional<std::vector<ChatCompletionsTool>>& tools,
    WarningContext& ctx) {
  return std::visit(
      overloaded{
          [&](ToolChoiceMode mode) -> std::optional<ChatCompletionsToolChoice> {
            // A mode is sent as its setting name string.
            return ChatCompletionsToolChoice{std::string(setting_name(mode))};
          },
          [&](SpecificToolChoice& specific) -> std::optional<ChatCompletionsToolChoice> {
            auto* custom = std::get_if<SpecificToolChoice::Custom>(&specific.value);
            auto* function = std::get_if<SpecificToolChoice::Function>(&specific.value);
            // A custom choice always has a name, but a function choice's name is optional and
            // without it the whole choice goes.
            if (function && !function->name) {
              ctx.warn("tool_choice", WarningAction::Dropped,
                       "specific function tool choice is missing name; tool_choice dropped");
              return std::nullopt;
            }
            // The dereference is sound because a function choice without a name has already
            // returned above.
            std::string& name = custom ? custom->name : *function->name;
            // Matching is against the converted tools, so naming a tool dropped above, or one
            // never listed, drops the choice.
            if (!tools_include(tools, chat_completions_tool_name, name)) {
              ctx.warn("tool_choice", WarningAction::Dropped, std::string(kNamesUnsentTool));
              return std::nullopt;
            }
            if (custom)
              return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoiceCustom{
                  "custom", ChatCompletionsNamedToolChoiceCustomData{std::move(name)}}};
            return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoice{
                "function", ChatCompletionsNamedToolChoiceFunction{std::move(name)}}};
          },
          [&](AllowedToolChoice& allowed) -> std::optional<ChatCompletionsToolChoice> {
            // The entries are filtered one by one; those that fail are warned about and left out.
            auto entries = open_responses_allowed_tools_into_chat_completions(
                std::move(allowed.tools), tools, ctx);
            // Empty when the list was empty or when every entry was dropped.
            if (entries.empty()) {
              ctx.warn("tool_choice.allowed_tools", WarningAction::Dropped,
                       "no representable tools remain; tool_choice dropped");
              return std::nullopt;
            }
            // Only Required is kept as it is; Auto stays Auto, and None becomes Auto with a
            // warning, so mode=none is sent as "auto".
            ToolChoiceMode mode = ToolChoiceMode::Auto;
            if (allowed.mode == ToolChoiceMode::Required) {
              mode = ToolChoiceMode::Required;
            } else if (allowed.mode == ToolChoiceMode::None) {
              ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                       "mode=none is not valid for Chat Completions allowed_tools; defaulted to "
                       "auto");
            }
            return ChatCompletionsToolChoice{ChatCompletionsAllowedToolChoice{
                "allowed_tools",
                ChatCompletionsAllowedTools{std::string(setting_name(mode)), std::move(entries)}}};
          },
      },
      choice.value);
}

}  // namespace

// Tools are converted first because the tool choice is checked against the converted list in
// `out.tools`.
void open_responses_tools_into_chat_completions(std::optional<std::vector<OpenResponsesTool>> tools,
                                                std::optional<ToolChoice> tool_choice,
                                                ChatCompletionsOpenAiRequest& out,
                                                WarningContext& ctx) {
  if (tools) {
    std::vector<ChatCompletionsTool> converted;
    converted.reserve(tools->size());
    for (size_t i = 0; i < tools->size(); ++i)
      if (auto tool = chat_completions_tool_from_open_responses(i, std::move((*tools)[i]), ctx))
        converted.push_back(std::move(*tool));
    // The choice below sees what sent_tools returns, not `converted` itself.
    out.tools = sent_tools(std::move(converted));
  }
  // Only a choice returned by open_responses_tool_choice_beside is converted; otherwise
  // `out.tool_choice` is left untouched.
  if (auto choice = open_responses_tool_choice_beside(std::move(tool_choice), out.tools, ctx))
    out.tool_choice =
        open_responses_tool_choice_into_chat_completions(std::move(*choice), out.tools, ctx);
}

}  // namespace vantorel

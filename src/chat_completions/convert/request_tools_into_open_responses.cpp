/*
 * Converts the tools and tool choice of a Chat Completions request into Open Responses form,
 * warning about everything it drops or changes. Tools are converted one by one under a path guard,
 * web_search entries through the web search converter, and web_search_options adds one more
 * web_search tool at the end before sent_tools finishes the list. For the tool choice, a mode
 * string is looked up by name, named choices become specific ones, and allowed_tools entries are
 * filtered against the names of the converted tools. Every choice that survives then passes
 * through open_responses_tool_choice_of_sent_tools together with those tools.
 */
#include "chat_completions/convert/request_tools_into_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "chat_completions/convert/request_web_search_into_open_responses.h"
#include "convert/mappings.h"
#include "convert/sent_tool_choice.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

// The choice an allowed_tools entry stands for, or why it stands for none.
struct AllowedEntry {
  // Set when the entry names a tool; `problem` is then left empty.
  std::optional<SpecificToolChoice> choice;
  // Text appended to the entry's warning, e.g. "is missing function name".
  std::string_view problem;
};

// An entry with no value is one whose type was not recognised. A function entry needs both its
// function object and its name, and so does a custom one.
AllowedEntry allowed_entry(Checked<ChatCompletionsAllowedTool> entry) {
  using A = ChatCompletionsAllowedTool;
  if (!entry.value) return {std::nullopt, "has unsupported type"};
  return std::visit(
      overloaded{
          [](A::Function& f) -> AllowedEntry {
            // The optional name is moved as it is, so the function choice holds a name that was
            // checked to be present.
            if (!f.function || !f.function->name) return {std::nullopt, "is missing function name"};
            return {SpecificToolChoice{SpecificToolChoice::Function{std::move(f.function->name)}},
                    {}};
          },
          [](A::Custom& c) -> AllowedEntry {
            if (!c.custom || !c.custom->name) return {std::nullopt, "is missing custom tool name"};
            return {SpecificToolChoice{SpecificToolChoice::Custom{std::move(*c.custom->name)}}, {}};
          },
      },
      entry.value->value);
}

// `unsent` counts the entries left out because they name a tool that is not sent.
std::vector<SpecificToolChoice> chat_completions_allowed_tools_into_open_responses_fold(
    std::vector<Checked<ChatCompletionsAllowedTool>> entries,
    const std::optional<std::vector<OpenResponsesTool>>& tools, size_t& unsent,
    WarningContext& ctx) {
  // Names of the converted tools, looked up once for all entries.
  const auto names = tool_names(tools, open_responses_tool_name);
  std::vector<SpecificToolChoice> out;
  out.reserve(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    auto [choice, problem] = allowed_entry(std::move(entries[k]));
    if (choice) {
      // The dereference holds because allowed_entry only builds a choice that has a name.
      if (names.contains(*specific_tool_choice_name(*choice))) {
        out.push_back(std::move(*choice));
        continue;
      }
      // A named entry whose tool is not sent is counted in `unsent` and then reported like any
      // other dropped entry.
      problem = kNamesUnsentTool;
      ++unsent;
    }
    // The index goes into the message rather than the path, e.g. "allowed_tools entry at index 2
    // is missing function name".
    ctx.warn("tool_choice.allowed_tools", WarningAction::Dropped,
             "allowed_tools entry at index " + std::to_string(k) + " " + std::string(problem));
  }
  return out;
}

}  // namespace

// Entries are converted in order under the path tools[i], so warnings name the original index.
std::optional<std::vector<OpenResponsesTool>> chat_completions_tools_into_open_responses(
    std::optional<std::vector<ChatCompletionsTool>> tools,
    std::optional<Checked<ChatCompletionsWebSearchOptions>> web_search_options,
    WarningContext& ctx) {
  std::vector<OpenResponsesTool> out;
  if (tools) {
    // One slot beyond the listed tools leaves room for the tool from web_search_options.
    out.reserve(tools->size() + 1);
    for (size_t i = 0; i < tools->size(); ++i) {
      Guard g(ctx, indexed("tools", i));
      std::visit(overloaded{
                     [&](ChatCompletionsToolFunction& t) {
                       FunctionTool tool;
                       tool.name = std::move(t.function.name);
                       tool.description = std::move(t.function.description);
                       tool.parameters = std::move(t.function.parameters);
                       // The function's strict flag is passed through
                       // open_responses_strict_from_loose_default rather than copied.
                       tool.strict = open_responses_strict_from_loose_default(t.function.strict);
                       out.push_back(OpenResponsesTool{std::move(tool)});
                     },
                     [&](ChatCompletionsToolCustom& t) {
                       CustomTool tool;
                       tool.name = std::move(t.custom.name);
                       tool.description = std::move(t.custom.description);
                       tool.format = std::move(t.custom.format);
                       out.push_back(OpenResponsesTool{std::move(tool)});
                     },
                     [&](ChatCompletionsToolWebSearch& t) {
                       out.push_back(
                           chat_completions_web_search_tool_into_open_responses(std::move(t), ctx));
                     },
                 },
                 (*tools)[i].value);
    }
  }
  // The options tool always comes after every listed tool.
  if (web_search_options)
    out.push_back(chat_completions_web_search_options_into_open_responses(
        std::move(*web_search_options), ctx));
  return sent_tools(std::move(out));
}

std::optional<ToolChoice> chat_completions_tool_choice_into_open_responses(
    ChatCompletionsToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx) {
  std::optional<ToolChoice> out = std::visit(
      overloaded{
          [&](std::string& mode) -> std::optional<ToolChoice> {
            // A mode string that is not a known setting name drops the choice.
            if (auto known = setting_from_name<ToolChoiceMode>(mode)) return ToolChoice{*known};
            ctx.warn("tool_choice", WarningAction::Dropped, "unknown tool_choice mode");
            return std::nullopt;
          },
          [&](ChatCompletionsAllowedToolChoice& c) -> std::optional<ToolChoice> {
            // Without tools the choice goes whole, its entries unread.
            if (!sends_tools(tools)) {
              warn_tool_choice_without_tools(ctx);
              return std::nullopt;
            }
            AllowedToolChoice allowed;
            allowed.type = "allowed_tools";
            // Counts entries dropped only because their tool is not sent.
            size_t unsent = 0;
            allowed.tools = chat_completions_allowed_tools_into_open_responses_fold(
                std::move(c.allowed_tools.tools), tools, unsent, ctx);
            // The choice is dropped only when it ends up empty and at least one entry named an
            // unsent tool. Entries that all failed for other reasons, or a list that was empty
            // from the start, still give an allowed_tools choice with no tools.
            if (allowed.tools.empty() && unsent > 0) {
              ctx.warn("tool_choice", WarningAction::Dropped, std::string(kNamesUnsentTool));
              return std::nullopt;
            }
            // None here means an unknown mode string, which defaults to Auto with its own warning.
            const auto mode = setting_from_name<ToolChoiceMode>(c.allowed_tools.mode);
            if (mode == ToolChoiceMode::Required) {
              allowed.mode = ToolChoiceMode::Required;
            } else {
              allowed.mode = ToolChoiceMode::Auto;
              if (mode == ToolChoiceMode::None)
                ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                         "mode=none is not valid for allowed_tools in Open Responses; defaulted "
                         "to auto");
              else if (!mode)
                ctx.warn("tool_choice.allowed_tools.mode", WarningAction::Changed,
                         "unknown allowed_tools.mode, defaulted to auto");
            }
            return ToolChoice{std::move(allowed)};
          },
          [&](ChatCompletionsNamedToolChoice& c) -> std::optional<ToolChoice> {
            // Named choices are not checked here; the check shared by all kinds follows below.
            return ToolChoice{
                SpecificToolChoice{SpecificToolChoice::Function{std::move(c.function.name)}}};
          },
          [&](ChatCompletionsNamedToolChoiceCustom& c) -> std::optional<ToolChoice> {
            return ToolChoice{
                SpecificToolChoice{SpecificToolChoice::Custom{std::move(c.custom.name)}}};
          },
      },
      choice.value);
  // A choice already dropped above skips the final check.
  if (!out) return std::nullopt;
  return open_responses_tool_choice_of_sent_tools(std::move(*out), tools, ctx);
}

}  // namespace vantorel

#include "chat_completions/convert/request_tools_from_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vantorel {

namespace {

JsonValue named_choice_json(std::string_view kind, std::string name) {
  JsonObjectBuilder inner(1);
  inner.add("name", JsonValue(std::move(name)));
  JsonObjectBuilder b(2);
  b.add(kind, std::move(inner).build());
  b.add("type", JsonValue(kind));
  return std::move(b).build();
}

std::vector<JsonValue> open_responses_allowed_tools_into_chat_completions(
    std::vector<SpecificToolChoice> tools, WarningContext& ctx) {
  std::vector<JsonValue> out;
  out.reserve(tools.size());
  for (size_t j = 0; j < tools.size(); ++j) {
    if (auto* custom = std::get_if<SpecificToolChoice::Custom>(&tools[j].value)) {
      out.push_back(named_choice_json("custom", std::move(custom->name)));
      continue;
    }
    auto& function = std::get<SpecificToolChoice::Function>(tools[j].value);
    if (function.name)
      out.push_back(named_choice_json("function", std::move(*function.name)));
    else
      ctx.warn(indexed("tool_choice.allowed_tools", j), WarningAction::Dropped,
               "function tool is missing name");
  }
  return out;
}

std::optional<ChatCompletionsTool> chat_completions_tool_from_open_responses(size_t i,
                                                                             OpenResponsesTool tool,
                                                                             WarningContext& ctx) {
  // defer_loading has no Chat Completions counterpart and goes without a word.
  return std::visit(
      overloaded{
          [&](FunctionTool& t) -> std::optional<ChatCompletionsTool> {
            return ChatCompletionsTool{ChatCompletionsToolFunction{ChatCompletionsFunctionDef{
                std::move(t.name), std::move(t.description), std::move(t.parameters), t.strict}}};
          },
          [&](CustomTool& t) -> std::optional<ChatCompletionsTool> {
            return ChatCompletionsTool{ChatCompletionsToolCustom{ChatCompletionsCustomToolDef{
                std::move(t.name), std::move(t.description), std::move(t.format)}}};
          },
          [&](WebSearchTool&) -> std::optional<ChatCompletionsTool> {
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

std::optional<ChatCompletionsToolChoice> open_responses_tool_choice_into_chat_completions(
    ToolChoice choice, WarningContext& ctx) {
  return std::visit(
      overloaded{
          [&](ToolChoiceMode mode) -> std::optional<ChatCompletionsToolChoice> {
            return ChatCompletionsToolChoice{std::string(setting_name(mode))};
          },
          [&](SpecificToolChoice& specific) -> std::optional<ChatCompletionsToolChoice> {
            if (auto* custom = std::get_if<SpecificToolChoice::Custom>(&specific.value))
              return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoiceCustom{
                  "custom", ChatCompletionsNamedToolChoiceCustomData{std::move(custom->name)}}};
            auto& function = std::get<SpecificToolChoice::Function>(specific.value);
            if (!function.name) {
              ctx.warn("tool_choice", WarningAction::Dropped,
                       "specific function tool choice is missing name; tool_choice dropped");
              return std::nullopt;
            }
            return ChatCompletionsToolChoice{ChatCompletionsNamedToolChoice{
                "function", ChatCompletionsNamedToolChoiceFunction{std::move(*function.name)}}};
          },
          [&](AllowedToolChoice& allowed) -> std::optional<ChatCompletionsToolChoice> {
            auto entries =
                open_responses_allowed_tools_into_chat_completions(std::move(allowed.tools), ctx);
            if (entries.empty()) {
              ctx.warn("tool_choice.allowed_tools", WarningAction::Dropped,
                       "no representable tools remain; tool_choice dropped");
              return std::nullopt;
            }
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

void open_responses_tools_into_chat_completions(std::optional<std::vector<OpenResponsesTool>> tools,
                                                std::optional<ToolChoice> tool_choice,
                                                ChatCompletionsOpenAiRequest& out,
                                                WarningContext& ctx) {
  bool tool_choice_dropped = false;
  if (tools) {
    std::vector<ChatCompletionsTool> converted;
    converted.reserve(tools->size());
    for (size_t i = 0; i < tools->size(); ++i)
      if (auto tool = chat_completions_tool_from_open_responses(i, std::move((*tools)[i]), ctx))
        converted.push_back(std::move(*tool));
    if (converted.empty()) {
      if (tool_choice) {
        ctx.warn("tool_choice", WarningAction::Dropped,
                 "dropped because no representable tools remain after conversion");
        tool_choice_dropped = true;
      }
    } else {
      out.tools = std::move(converted);
    }
  }
  if (tool_choice && !tool_choice_dropped)
    out.tool_choice =
        open_responses_tool_choice_into_chat_completions(std::move(*tool_choice), ctx);
}

}  // namespace vantorel

// The tools and tool choice of a Chat Completions request in Open Responses form.
#pragma once

#include <optional>
#include <vector>

#include "chat_completions/tools.h"
#include "chat_completions/web_search.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// The web_search_options, when given, become one more web_search tool after
// the listed ones. None when no tool remains.
std::optional<std::vector<OpenResponsesTool>> chat_completions_tools_into_open_responses(
    std::optional<std::vector<ChatCompletionsTool>> tools,
    std::optional<Checked<ChatCompletionsWebSearchOptions>> web_search_options,
    WarningContext& ctx);

// None for an unknown mode, for a choice naming no tool of `tools` (the
// converted ones) and, when no tool is sent, for a mode or allowed-tools choice;
// an allowed-tools entry naming none is left out.
std::optional<ToolChoice> chat_completions_tool_choice_into_open_responses(
    ChatCompletionsToolChoice choice, const std::optional<std::vector<OpenResponsesTool>>& tools,
    WarningContext& ctx);

}  // namespace vantorel

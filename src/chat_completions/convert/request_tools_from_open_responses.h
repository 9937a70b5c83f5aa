// The tools and tool choice of an Open Responses request in Chat Completions form.
#pragma once

#include <optional>
#include <vector>

#include "chat_completions/request.h"
#include "convert/warning.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// Sets the tools and tool choice of `out`. Tools Chat Completions has no kind for
// are dropped; when none remains, so is the tool choice. A choice naming a tool
// that is not sent is dropped too, as is such an allowed-tools entry.
void open_responses_tools_into_chat_completions(std::optional<std::vector<OpenResponsesTool>> tools,
                                                std::optional<ToolChoice> tool_choice,
                                                ChatCompletionsOpenAiRequest& out,
                                                WarningContext& ctx);

}  // namespace vantorel

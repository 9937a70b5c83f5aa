// The web search settings of a Chat Completions request (a web_search tool
// entry, or the web_search_options key) as an Open Responses web_search tool.
// A value of the wrong kind is dropped with a warning.
#pragma once

#include "chat_completions/web_search.h"
#include "convert/warning.h"
#include "open_responses/tools.h"

namespace vantorel {

OpenResponsesTool chat_completions_web_search_tool_into_open_responses(
    ChatCompletionsToolWebSearch entry, WarningContext& ctx);

// Anything but an object gives the default web_search tool.
OpenResponsesTool chat_completions_web_search_options_into_open_responses(
    Checked<ChatCompletionsWebSearchOptions> options, WarningContext& ctx);

}  // namespace vantorel

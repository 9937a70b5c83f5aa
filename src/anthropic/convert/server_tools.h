// Anthropic's server tools (web search, tool search) on their way into Open
// Responses: a call held until its result, and the sources a search found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anthropic/search_results.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/enums.h"
#include "open_responses/items.h"

namespace vantorel {

// The status and sources of a web search call. Any error (an error entry, or
// the lone error object of a failed search) fails the call with no sources.
std::pair<WebSearchCallStatus, std::vector<WebSearchSource>>
open_responses_sources_from_web_search_results(AnthropicWebSearchToolResultContent results,
                                               WarningContext& warnings);

// The query of a web search server tool call: the input's "query" text, moved out.
std::optional<std::string> web_search_query_from_input(JsonValue& input);

// Whether a server tool call is a tool search ("tool_search_tool_bm25", "..._regex").
inline bool is_tool_search_name(std::string_view name) {
  return name.starts_with("tool_search_tool");
}

// The server tool calls of Anthropic content whose result blocks have not come yet.
struct AnthropicPendingServerTools {
  struct WebSearch {
    std::string id;
    std::optional<std::string> query;
  };
  struct ToolSearch {
    std::string id;
    JsonValue input;
  };
  // Web searches run in parallel: each waits, in the order they came, for the
  // result that names it.
  std::vector<WebSearch> web_searches;
  std::optional<ToolSearch> tool_search;

  // Holds a web search or tool search call until its result; any other server
  // tool is dropped with {"server_tool_use", Dropped, ...}.
  void hold(std::string id, const std::string& name, JsonValue input, WarningContext& warnings);
  // The query of the held web search that the result names, which is then used
  // up; nothing when none has that id.
  std::optional<std::string> take_web_search_query(std::string_view tool_use_id);
};

}  // namespace vantorel

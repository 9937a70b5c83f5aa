// Anthropic's server tools (web search, tool search) and Open Responses' web
// search calls: on the way in, a call held until its result and the sources a
// search found; on the way out, what a call searched for and found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anthropic/convert/held_calls.h"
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

// The query of a web search server tool call: the input's query text, moved out;
// none for input of another shape.
std::optional<std::string> web_search_query_from_input(JsonValue& input);

// The input of a web search server tool call that searched for `query`: as the
// value a call block keeps, and as its compact JSON text.
JsonValue web_search_input(std::string query);
std::string web_search_query_json(std::string query);

// The query of a search action, else the first of its queries; empty for any
// other action or none.
std::string web_search_call_query(const OutputItem::WebSearchCall& call);

// One result per source of a search action; a failed call is the lone error
// object Anthropic itself sends.
AnthropicWebSearchToolResultContent web_search_call_results(const OutputItem::WebSearchCall& call);

// Whether a server tool call is a tool search ("tool_search_tool_bm25", "..._regex").
inline bool is_tool_search_name(std::string_view name) {
  return name.starts_with("tool_search_tool");
}

// The server tools carried, by the name of their call: web search and tool
// search. Any other is dropped with
// {"server_tool_use", Dropped, "unsupported server tool '...'"}.
enum class AnthropicServerToolKind : uint8_t { WebSearch, ToolSearch, Unsupported };
AnthropicServerToolKind anthropic_server_tool_kind(const std::string& name,
                                                   WarningContext& warnings);

// The server tool calls of Anthropic content whose result blocks have not come
// yet. Searches run in parallel: each call waits, in the order they came, for
// the result that names it, and a result answers only the call of its id.
struct AnthropicPendingServerTools {
  struct WebSearch {
    std::string id;
    std::optional<std::string> query;
  };
  struct ToolSearch {
    std::string id;
    JsonValue input;
  };
  AnthropicHeldCalls<WebSearch> web_searches;
  AnthropicHeldCalls<ToolSearch> tool_searches;

  // Holds a web search or tool search call until its result; any other server
  // tool is dropped (`anthropic_server_tool_kind`).
  void hold(std::string id, const std::string& name, JsonValue input, WarningContext& warnings);
  // The held call of the id, or nothing.
  ToolSearch* find_tool_search(std::string_view id) { return tool_searches.find(id); }
  // The held web search that the result names, which is then used up; nothing
  // when none has that id.
  std::optional<WebSearch> take_web_search(std::string_view tool_use_id) {
    return web_searches.take(tool_use_id);
  }
  // The tool search call a result answers: the held one of its id, used up;
  // with none, a call of the result's id with empty arguments.
  ToolSearch take_tool_search(const std::string& tool_use_id);
};

}  // namespace vantorel

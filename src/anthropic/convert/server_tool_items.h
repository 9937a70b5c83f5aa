// The Open Responses items that Anthropic's server tool calls and results become,
// built alike for a request's input items (`Tagged`), a response's output and a
// stream's items (`OutputItem`).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/convert/server_tools.h"
#include "anthropic/search_results.h"
#include "convert/warning.h"
#include "de/describe.h"
#include "json/value.h"
#include "open_responses/content.h"
#include "open_responses/enums.h"
#include "open_responses/tools.h"

namespace vantorel {

template <class Item>
Item web_search_call_item(std::string id, WebSearchCallStatus status,
                          std::optional<std::string> query, std::vector<WebSearchSource> sources) {
  typename Item::WebSearchCall call;
  call.id = std::move(id);
  call.status = status;
  call.action = WebSearchAction{WebSearchAction::Search{std::move(query), {}, std::move(sources)}};
  return Item{std::move(call)};
}

// A tool search Anthropic ran on its side. Its call id is its id, the one its
// output names.
template <class Item>
Item tool_search_call_item(std::string id, JsonValue arguments, ToolSearchStatus status) {
  typename Item::ToolSearchCall call;
  call.call_id = id;
  call.id = std::move(id);
  call.arguments = std::move(arguments);
  call.execution = ToolSearchExecution::Server;
  call.status = status;
  return Item{std::move(call)};
}

// The names of the tools a search found, moved out.
inline std::vector<std::string> found_tool_names(
    AnthropicToolSearchToolResultContent::SearchResult& found) {
  std::vector<std::string> names;
  names.reserve(found.tool_references.size());
  for (AnthropicToolReference& reference : found.tool_references)
    names.push_back(std::move(reference.tool_name));
  return names;
}

// The tools a search found, each a function tool by its name. An item that must
// have an id takes its call's, with "_output".
template <class Item>
Item tool_search_output_item(std::string call_id, std::vector<std::string> names,
                             ToolSearchExecution execution) {
  typename Item::ToolSearchOutput output;
  if constexpr (!is_optional<decltype(output.id)>::value) output.id = call_id + "_output";
  output.call_id = std::move(call_id);
  output.tools.reserve(names.size());
  for (std::string& name : names)
    output.tools.push_back(OpenResponsesTool{FunctionTool{std::move(name), {}, {}, {}, {}}});
  output.execution = execution;
  output.status = ToolSearchStatus::Completed;
  return Item{std::move(output)};
}

// The web search call a result block completes, with the query of the held call
// it names.
template <class Item, class Result>
Item web_search_call_from_result(Result result, AnthropicPendingServerTools& held,
                                 WarningContext& warnings) {
  std::optional<std::string> query;
  if (auto call = held.take_web_search(result.tool_use_id)) query = std::move(call->query);
  auto [status, sources] =
      open_responses_sources_from_web_search_results(std::move(result.content), warnings);
  return web_search_call_item<Item>(std::move(result.tool_use_id), status, std::move(query),
                                    std::move(sources));
}

// The items of a tool search result, handed to `push`: the call it answers
// (`AnthropicPendingServerTools::take_tool_search`) completed and the tools it
// found; or, for an error, the call incomplete, with a warning.
template <class Item, class Result, class Push>
void push_tool_search_result(AnthropicPendingServerTools& held, Result result,
                             WarningContext& warnings, Push&& push) {
  using Content = AnthropicToolSearchToolResultContent;
  auto [call_id, arguments] = held.take_tool_search(result.tool_use_id);
  auto* found = std::get_if<Content::SearchResult>(&result.content.value);
  if (!found) {
    warnings.warn("tool_search_tool_result", WarningAction::Changed,
                  "tool_search_tool_result error: " +
                      std::get<Content::Error>(result.content.value).error_code);
    push(tool_search_call_item<Item>(std::move(call_id), std::move(arguments),
                                     ToolSearchStatus::Incomplete));
    return;
  }
  push(tool_search_call_item<Item>(std::move(call_id), std::move(arguments),
                                   ToolSearchStatus::Completed));
  push(tool_search_output_item<Item>(std::move(result.tool_use_id), found_tool_names(*found),
                                     ToolSearchExecution::Server));
}

// The held calls no result answered, still in flight and used up: each web
// search, then each tool search, handed to `push` as an item.
template <class Item, class Push>
void push_unanswered_server_tool_calls(AnthropicPendingServerTools& held, Push&& push) {
  held.web_searches.for_each([&](AnthropicPendingServerTools::WebSearch& search) {
    push(web_search_call_item<Item>(std::move(search.id), WebSearchCallStatus::InProgress,
                                    std::move(search.query), {}));
  });
  held.tool_searches.for_each([&](AnthropicPendingServerTools::ToolSearch& search) {
    push(tool_search_call_item<Item>(std::move(search.id), std::move(search.input),
                                     ToolSearchStatus::InProgress));
  });
  held.web_searches.clear();
  held.tool_searches.clear();
}

}  // namespace vantorel

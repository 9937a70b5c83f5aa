/*
 * Moves web search and tool search data between Anthropic's server tool blocks and Open Responses
 * web search calls, in both directions. Web search result lists become URL sources with a status,
 * and sources become result items again. Queries are read from and written to the Anthropic web
 * search input JSON. AnthropicPendingServerTools holds each server tool call by its id between its
 * server_tool_use block and the result block that names it.
 */
#include "anthropic/convert/server_tools.h"

#include <string>
#include <utility>
#include <variant>

#include "anthropic/convert/context.h"
#include "de/io.h"
#include "json/error.h"

namespace vantorel {

namespace {

const WebSearchAction::Search* search_of(const OutputItem::WebSearchCall& call) {
  return call.action ? std::get_if<WebSearchAction::Search>(&call.action->value) : nullptr;
}

}  // namespace

std::pair<WebSearchCallStatus, std::vector<WebSearchSource>>
open_responses_sources_from_web_search_results(AnthropicWebSearchToolResultContent results,
                                               WarningContext& warnings) {
  auto* items = std::get_if<std::vector<AnthropicWebSearchToolResultItem>>(&results.value);
  // An error object in place of a list means a failed call with no sources.
  if (!items) return {WebSearchCallStatus::Failed, {}};
  // One error item anywhere fails the whole call and discards the good results too: [result,
  // error] gives Failed with no sources.
  for (const auto& item : *items)
    if (std::holds_alternative<AnthropicWebSearchToolResultError>(item.value))
      return {WebSearchCallStatus::Failed, {}};
  constexpr std::string_view kNotCarried = "not supported in Open Responses";
  std::vector<WebSearchSource> sources;
  sources.reserve(items->size());
  for (auto& item : *items) {
    using R = AnthropicWebSearchResult;
    // After the check above, every remaining item is a result, so std::get does not throw here.
    auto& result = std::get<R>(item.value);
    {
      // Scoped so the "web_search_result" path applies only to these warnings.
      WarningContext::PathGuard kind(warnings, "web_search_result");
      warnings.warn_dropped<&R::title, &R::encrypted_content, &R::page_age>(result, kNotCarried);
    }
    // Only the URL is carried, as a source of type "url".
    sources.push_back(WebSearchSource{"url", std::move(result.url)});
  }
  return {WebSearchCallStatus::Completed, std::move(sources)};
}

std::optional<std::string> web_search_query_from_input(JsonValue& input) {
  try {
    // The input is consumed by the read, so callers must not use it afterwards.
    return read_from_value<AnthropicWebSearchInput>(std::move(input)).query;
  } catch (const JsonError&) {
    // Input that is not an object names no query.
    return std::nullopt;
  }
}

JsonValue web_search_input(std::string query) {
  return to_json_value(AnthropicWebSearchInput{std::move(query)});
}

std::string web_search_query_json(std::string query) {
  std::string out;
  write_json_text(AnthropicWebSearchInput{std::move(query)}, out);
  return out;
}

std::string web_search_call_query(const OutputItem::WebSearchCall& call) {
  const auto* search = search_of(call);
  // A call with no Search action yields an empty query.
  if (!search) return "";
  if (search->query) return *search->query;
  // A single query wins over the list; with queries {"a", "b"} and no query, the result is "a".
  return search->queries.empty() ? "" : search->queries.front();
}

AnthropicWebSearchToolResultContent web_search_call_results(const OutputItem::WebSearchCall& call) {
  // A failed call becomes the one error object, coded "unavailable", whatever sources it had.
  if (call.status == WebSearchCallStatus::Failed)
    return {
        AnthropicWebSearchToolResultErrorObject{AnthropicWebSearchToolResultError{"unavailable"}}};
  std::vector<AnthropicWebSearchToolResultItem> results;
  if (const auto* search = search_of(call)) {
    results.reserve(search->sources.size());
    for (const WebSearchSource& source : search->sources)
      results.push_back({AnthropicWebSearchResult{source.url, "", "", std::nullopt}});
  }
  return {std::move(results)};
}

AnthropicServerToolKind anthropic_server_tool_kind(const std::string& name,
                                                   WarningContext& warnings) {
  // An exact comparison, so only that exact type name counts as web search here.
  if (name == AnthropicConversionContext::web_search_type)
    return AnthropicServerToolKind::WebSearch;
  if (is_tool_search_name(name)) return AnthropicServerToolKind::ToolSearch;
  warnings.warn("server_tool_use", WarningAction::Dropped,
                "unsupported server tool '" + name + "'");
  // Callers hold nothing for Unsupported, so a result naming such a call later finds no held call.
  return AnthropicServerToolKind::Unsupported;
}

void AnthropicPendingServerTools::hold(std::string id, const std::string& name, JsonValue input,
                                       WarningContext& warnings) {
  switch (anthropic_server_tool_kind(name, warnings)) {
    case AnthropicServerToolKind::WebSearch:
      // Web search keeps only its query, while tool search below keeps its whole input.
      web_searches.hold({std::move(id), web_search_query_from_input(input)});
      break;
    case AnthropicServerToolKind::ToolSearch:
      tool_searches.hold({std::move(id), std::move(input)});
      break;
    case AnthropicServerToolKind::Unsupported:
      break;
  }
}

AnthropicPendingServerTools::ToolSearch AnthropicPendingServerTools::take_tool_search(
    const std::string& tool_use_id) {
  std::optional<ToolSearch> held = tool_searches.take(tool_use_id);
  // An id with no held call still yields a call under that id, with an empty JSON object as its
  // input.
  return held ? std::move(*held) : ToolSearch{tool_use_id, JsonValue(JsonObject{})};
}

}  // namespace vantorel

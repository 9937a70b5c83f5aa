/*
 * Converts Anthropic request tools and tool choice into Open Responses form. Client tools map
 * straight to function tools. Server tools are sorted by their type string alone: web search
 * rebuilds its location and domain filter and reports the fields it cannot carry, and tool search
 * becomes a tool search run on the server. The tool choice maps to a mode or a named function,
 * while its parallel-use flag is read by a separate function so the caller can set
 * parallel_tool_calls.
 */
#include "anthropic/convert/request_tools_into_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/context.h"
#include "anthropic/convert/server_tools.h"
#include "convert/mappings.h"

namespace vantorel {

namespace {

OpenResponsesTool open_responses_web_search_tool_from_anthropic(AnthropicServerTool& tool,
                                                                WarningContext& warnings) {
  using S = AnthropicServerTool;
  WebSearchTool out;
  if (tool.user_location) {
    AnthropicWebSearchLocation& where = *tool.user_location;
    UserLocation location;
    // A location with no type is given "approximate"; every other field moves across unchanged,
    // unset or not.
    location.type = std::move(where.type).value_or("approximate");
    location.city = std::move(where.city);
    location.country = std::move(where.country);
    location.region = std::move(where.region);
    location.timezone = std::move(where.timezone);
    out.user_location = std::move(location);
  }
  WebSearchFilters filters;
  // Entries with no value are skipped rather than sent as empty domains.
  for (auto& domain : tool.allowed_domains)
    if (domain.value) filters.allowed_domains.push_back(std::move(*domain.value));
  // The filter is set only when at least one domain survived, so an empty list leaves filters
  // unset.
  if (!filters.allowed_domains.empty()) out.filters = std::move(filters);
  warnings.warn_dropped<&S::blocked_domains, &S::allowed_callers, &S::cache_control, &S::max_uses>(
      tool, "not supported in Open Responses");
  return OpenResponsesTool{std::move(out)};
}

}  // namespace

std::optional<OpenResponsesTool> open_responses_tool_from_anthropic(AnthropicToolUnion tool,
                                                                    WarningContext& warnings) {
  if (auto* client = std::get_if<AnthropicTool>(&tool.value))
    return OpenResponsesTool{FunctionTool{
        std::move(client->name), std::move(client->description), std::move(client->input_schema),
        open_responses_strict_from_loose_default(client->strict), client->defer_loading}};
  // Anything that is not a client tool is read as the checked server tool; std::get throws if the
  // variant holds some other alternative.
  std::optional<AnthropicServerTool>& server =
      std::get<Checked<AnthropicServerTool>>(tool.value).value;
  // A server tool that failed its check, or has no type, converts to none.
  if (!server || !server->type) return std::nullopt;
  std::string_view name = *server->type;
  // A prefix match, so every type name that begins with the web search type converts here.
  if (name.starts_with(AnthropicConversionContext::web_search_type))
    return open_responses_web_search_tool_from_anthropic(*server, warnings);
  if (is_tool_search_name(name))
    return OpenResponsesTool{
        // Only the execution side is carried; the other two fields stay empty.
        ToolSearchTool{std::nullopt, ToolSearchExecution::Server, std::nullopt}};
  return std::nullopt;
}

ToolChoice open_responses_tool_choice_from_anthropic(AnthropicToolChoice choice) {
  using C = AnthropicToolChoice;
  return std::visit(
      overloaded{
          [](C::Auto&) { return ToolChoice{ToolChoiceMode::Auto}; },
          [](C::Any&) { return ToolChoice{ToolChoiceMode::Required}; },
          [](C::None&) { return ToolChoice{ToolChoiceMode::None}; },
          [](C::Tool& t) {
            return ToolChoice{SpecificToolChoice{SpecificToolChoice::Function{std::move(t.name)}}};
          },
      },
      choice.value);
}

std::optional<bool> open_responses_parallel_tool_calls_from_anthropic(
    const AnthropicToolChoice& choice) {
  // None carries no flag to read and never counts as disabling; for the others, an unset flag
  // compares unequal to true and counts as enabled.
  bool disabled = std::visit(overloaded{
                                 [](const AnthropicToolChoice::None&) { return false; },
                                 [](const auto& c) { return c.disable_parallel_tool_use == true; },
                             },
                             choice.value);
  if (disabled) return false;
  // None rather than true, so parallel calls keep their default.
  return std::nullopt;
}

}  // namespace vantorel

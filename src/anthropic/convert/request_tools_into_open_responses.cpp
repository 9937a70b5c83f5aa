#include "anthropic/convert/request_tools_into_open_responses.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "anthropic/convert/server_tools.h"

namespace vantorel {

namespace {

std::optional<std::string> text_member(JsonValue& object, std::string_view key) {
  JsonValue* value = object.find(key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::move(value->as_string());
}

OpenResponsesTool open_responses_web_search_tool_from_anthropic(JsonValue& tool,
                                                                WarningContext& warnings) {
  WebSearchTool out;
  if (JsonValue* where = tool.find("user_location"); where && where->is_object()) {
    UserLocation location;
    location.type = text_member(*where, "type").value_or("approximate");
    location.city = text_member(*where, "city");
    location.country = text_member(*where, "country");
    location.region = text_member(*where, "region");
    location.timezone = text_member(*where, "timezone");
    out.user_location = std::move(location);
  }
  if (JsonValue* allowed = tool.find("allowed_domains"); allowed && allowed->is_array()) {
    WebSearchFilters filters;
    for (auto& domain : allowed->as_array())
      if (domain.is_string()) filters.allowed_domains.push_back(std::move(domain.as_string()));
    if (!filters.allowed_domains.empty()) out.filters = std::move(filters);
  }
  auto drop = [&](std::string_view key) {
    warnings.warn(key, WarningAction::Dropped, "not supported in Open Responses");
  };
  if (const JsonValue* blocked = tool.find("blocked_domains");
      blocked && blocked->is_array() && !blocked->as_array().empty())
    drop("blocked_domains");
  for (std::string_view key : {"allowed_callers", "cache_control", "max_uses"})
    if (tool.find(key)) drop(key);
  return OpenResponsesTool{std::move(out)};
}

}  // namespace

std::optional<OpenResponsesTool> open_responses_tool_from_anthropic(AnthropicToolUnion tool,
                                                                    WarningContext& warnings) {
  if (auto* client = std::get_if<AnthropicTool>(&tool.value))
    return OpenResponsesTool{FunctionTool{std::move(client->name), std::move(client->description),
                                          std::move(client->input_schema), client->strict,
                                          client->defer_loading}};
  auto& server = std::get<JsonValue>(tool.value);
  const JsonValue* type = server.find("type");
  if (!type || !type->is_string()) return std::nullopt;
  std::string_view name = type->as_string();
  if (name.starts_with("web_search"))
    return open_responses_web_search_tool_from_anthropic(server, warnings);
  if (is_tool_search_name(name))
    return OpenResponsesTool{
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
  bool disabled = std::visit(overloaded{
                                 [](const AnthropicToolChoice::None&) { return false; },
                                 [](const auto& c) { return c.disable_parallel_tool_use == true; },
                             },
                             choice.value);
  if (disabled) return false;
  return std::nullopt;
}

}  // namespace vantorel

#include "anthropic/convert/request_tools_from_open_responses.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

namespace vantorel {

namespace {

JsonValue optional_text(std::optional<std::string> text) {
  return text ? JsonValue(std::move(*text)) : JsonValue();
}

// The server tool is written whole: its location keys are always there.
JsonValue anthropic_web_search_tool(WebSearchTool tool, AnthropicConversionContext& context) {
  context.warning_context.warn_dropped<&WebSearchTool::search_context_size>(
      tool, "not supported in Anthropic");
  JsonObjectBuilder b(4);
  b.add("type", JsonValue(context.versioned_web_search_type));
  b.add("name", JsonValue(context.web_search_type));
  if (tool.user_location) {
    UserLocation& where = *tool.user_location;
    JsonObjectBuilder location(5);
    location.add("type", JsonValue(std::move(where.type)));
    location.add("city", optional_text(std::move(where.city)));
    location.add("country", optional_text(std::move(where.country)));
    location.add("region", optional_text(std::move(where.region)));
    location.add("timezone", optional_text(std::move(where.timezone)));
    b.add("user_location", std::move(location).build());
  }
  if (tool.filters && !tool.filters->allowed_domains.empty()) {
    JsonArray domains;
    domains.reserve(tool.filters->allowed_domains.size());
    for (auto& domain : tool.filters->allowed_domains) domains.emplace_back(std::move(domain));
    b.add("allowed_domains", JsonValue(std::move(domains)));
  }
  return std::move(b).build();
}

}  // namespace

std::optional<AnthropicToolUnion> anthropic_tool_from_open_responses_tool(
    OpenResponsesTool tool, AnthropicConversionContext& context) {
  return std::visit(
      overloaded{
          [&](FunctionTool& t) -> std::optional<AnthropicToolUnion> {
            AnthropicTool out;
            out.name = std::move(t.name);
            out.description = std::move(t.description);
            if (t.parameters) {
              out.input_schema = std::move(*t.parameters);
            } else {
              JsonObjectBuilder schema(1);
              schema.add("type", JsonValue("object"));
              out.input_schema = std::move(schema).build();
            }
            out.strict = t.strict;
            out.defer_loading = t.defer_loading;
            return AnthropicToolUnion{std::move(out)};
          },
          [&](CustomTool&) -> std::optional<AnthropicToolUnion> {
            context.warning_context.warn("custom_tool", WarningAction::Dropped,
                                         "custom tools are not supported in Anthropic");
            return std::nullopt;
          },
          [&](ToolSearchTool& t) -> std::optional<AnthropicToolUnion> {
            if (t.execution == ToolSearchExecution::Client) return std::nullopt;
            JsonObjectBuilder b(2);
            b.add("name", JsonValue(context.tool_search_type));
            b.add("type", JsonValue(context.versioned_tool_search_type));
            return AnthropicToolUnion{Checked<AnthropicServerTool>{std::move(b).build()}};
          },
          [&](WebSearchTool& t) -> std::optional<AnthropicToolUnion> {
            return AnthropicToolUnion{
                Checked<AnthropicServerTool>{anthropic_web_search_tool(std::move(t), context)}};
          },
      },
      tool.value);
}

std::optional<std::string_view> anthropic_tool_name(const AnthropicToolUnion& tool) {
  if (auto* client = std::get_if<AnthropicTool>(&tool.value)) return client->name;
  const JsonValue* name = std::get<Checked<AnthropicServerTool>>(tool.value).given.find("name");
  if (!name || !name->is_string()) return std::nullopt;
  return name->as_string();
}

std::vector<AnthropicToolUnion> collect_anthropic_tools(std::vector<OpenResponsesTool> tools,
                                                        AnthropicConversionContext& context) {
  std::vector<AnthropicToolUnion> out;
  out.reserve(tools.size());
  std::unordered_set<std::string> names;
  for (size_t i = 0; i < tools.size(); ++i) {
    auto converted = anthropic_tool_from_open_responses_tool(std::move(tools[i]), context);
    if (!converted) continue;
    // web_search and web_search_preview are both Anthropic's web_search.
    if (auto name = anthropic_tool_name(*converted); name && !names.emplace(*name).second) {
      context.warning_context.warn(indexed("tools", i), WarningAction::Dropped,
                                   "duplicate tool name");
      continue;
    }
    out.push_back(std::move(*converted));
  }
  return out;
}

std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(
    ToolChoice choice, const std::optional<std::vector<AnthropicToolUnion>>& tools,
    AnthropicConversionContext& context) {
  using C = AnthropicToolChoice;
  return std::visit(
      overloaded{
          [&](ToolChoiceMode mode) -> std::optional<C> {
            switch (mode) {
              case ToolChoiceMode::None:
                return C{C::None{}};
              case ToolChoiceMode::Auto:
                return C{C::Auto{}};
              case ToolChoiceMode::Required:
                break;
            }
            return C{C::Any{}};
          },
          [&](SpecificToolChoice& specific) -> std::optional<C> {
            // A custom tool is left out of the tools, and a choice naming a tool
            // that is not sent is refused.
            if (std::holds_alternative<SpecificToolChoice::Custom>(specific.value)) {
              context.warning_context.warn(
                  "tool_choice", WarningAction::Dropped,
                  "custom tools are not supported in Anthropic; tool_choice dropped");
              return std::nullopt;
            }
            auto& function = std::get<SpecificToolChoice::Function>(specific.value);
            if (!function.name) {
              context.warning_context.warn(
                  "tool_choice", WarningAction::Dropped,
                  "specific function tool choice is missing name; tool_choice dropped");
              return std::nullopt;
            }
            bool sent = tools && std::ranges::any_of(*tools, [&](const AnthropicToolUnion& tool) {
                          return anthropic_tool_name(tool) == *function.name;
                        });
            if (!sent) {
              context.warning_context.warn("tool_choice", WarningAction::Dropped,
                                           "names a tool that is not sent");
              return std::nullopt;
            }
            return C{C::Tool{std::move(*function.name), std::nullopt}};
          },
          [&](AllowedToolChoice&) -> std::optional<C> {
            context.warning_context.warn("tool_choice.allowed_tools", WarningAction::Dropped,
                                         "not representable in Anthropic");
            return std::nullopt;
          },
      },
      choice.value);
}

}  // namespace vantorel

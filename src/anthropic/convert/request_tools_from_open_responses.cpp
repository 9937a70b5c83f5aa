/*
 * Converts Open Responses tools and tool choice into Anthropic's.
 * `anthropic_tool_from_open_responses_tool` maps each tool kind or gives nothing.
 * `collect_anthropic_tools` runs it over the list, drops unconvertible and duplicate-named tools,
 * and hands the rest to `sent_tools`. `anthropic_tool_choice_from_open_responses` checks a
 * specific choice against that collected result by way of `anthropic_tool_name`, so the tools must
 * be collected before the choice is converted.
 */
#include "anthropic/convert/request_tools_from_open_responses.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "convert/sent_tool_choice.h"
#include "de/io.h"

namespace vantorel {

namespace {

// The server tool is wrapped through `checked_of` into the union's `Checked` alternative, the one
// `anthropic_tool_name` reads back.
AnthropicToolUnion server_tool(AnthropicServerTool tool) { return {checked_of(std::move(tool))}; }

// The location keys are all written, null where not known.
AnthropicServerTool anthropic_web_search_tool(WebSearchTool tool,
                                              AnthropicConversionContext& context) {
  // `search_context_size` has no Anthropic counterpart and is warned about as dropped.
  context.warning_context.warn_dropped<&WebSearchTool::search_context_size>(tool, kNotInAnthropic);
  AnthropicServerTool out;
  // The type carries the context's versioned name, while the name is the unversioned web search
  // type.
  out.type = std::string(context.versioned_web_search_type);
  out.name = std::string(context.web_search_type);
  // Without a user location, `user_location` stays unset. With one, its type, city, country,
  // region and timezone are all moved across.
  if (tool.user_location) {
    UserLocation& where = *tool.user_location;
    out.user_location = AnthropicWebSearchLocation{
        std::move(where.type), std::move(where.city), std::move(where.country),
        std::move(where.region), std::move(where.timezone)};
  }
  // Of the filters, only `allowed_domains` is carried, each domain wrapped as a JSON value.
  if (tool.filters) {
    out.allowed_domains.reserve(tool.filters->allowed_domains.size());
    for (auto& domain : tool.filters->allowed_domains)
      out.allowed_domains.push_back({JsonValue(std::move(domain))});
  }
  return out;
}

}  // namespace

std::optional<AnthropicToolUnion> anthropic_tool_from_open_responses_tool(
    OpenResponsesTool tool, AnthropicConversionContext& context) {
  return std::visit(overloaded{
                        [&](FunctionTool& t) -> std::optional<AnthropicToolUnion> {
                          AnthropicTool out;
                          out.name = std::move(t.name);
                          out.description = std::move(t.description);
                          // A function tool without parameters gets the schema {"type": "object"},
                          // so every client tool carries an input schema.
                          if (t.parameters) {
                            out.input_schema = std::move(*t.parameters);
                          } else {
                            JsonObjectBuilder schema(1);
                            schema.add("type", JsonValue("object"));
                            out.input_schema = std::move(schema).build();
                          }
                          // `strict` and `defer_loading` are copied as they are.
                          out.strict = t.strict;
                          out.defer_loading = t.defer_loading;
                          return AnthropicToolUnion{std::move(out)};
                        },
                        [&](CustomTool&) -> std::optional<AnthropicToolUnion> {
                          // Custom tools give no Anthropic tool, with a warning.
                          context.warning_context.warn(
                              "custom_tool", WarningAction::Dropped,
                              "custom tools are not supported in Anthropic");
                          return std::nullopt;
                        },
                        [&](ToolSearchTool& t) -> std::optional<AnthropicToolUnion> {
                          // A client-run tool search gives no tool and no warning. A server-run
                          // one becomes the versioned tool search server tool.
                          if (t.execution == ToolSearchExecution::Client) return std::nullopt;
                          AnthropicServerTool search;
                          search.type = std::string(context.versioned_tool_search_type);
                          search.name = std::string(context.tool_search_type);
                          return server_tool(std::move(search));
                        },
                        [&](WebSearchTool& t) -> std::optional<AnthropicToolUnion> {
                          // Web search and its preview both reach this branch, so they share one
                          // Anthropic name.
                          return server_tool(anthropic_web_search_tool(std::move(t), context));
                        },
                    },
                    tool.value);
}

// A client tool always has a name. A server tool yields one only when its checked value and name
// are both present. A tool without a name takes no part in duplicate checks or choice matching.
std::optional<std::string_view> anthropic_tool_name(const AnthropicToolUnion& tool) {
  if (auto* client = std::get_if<AnthropicTool>(&tool.value)) return client->name;
  const auto& server = std::get<Checked<AnthropicServerTool>>(tool.value).value;
  if (!server || !server->name) return std::nullopt;
  return *server->name;
}

std::optional<std::vector<AnthropicToolUnion>> collect_anthropic_tools(
    std::vector<OpenResponsesTool> tools, AnthropicConversionContext& context) {
  std::vector<AnthropicToolUnion> out;
  out.reserve(tools.size());
  // `names` holds the names of the tools kept so far; the first tool with a name wins.
  std::unordered_set<std::string> names;
  for (size_t i = 0; i < tools.size(); ++i) {
    auto converted = anthropic_tool_from_open_responses_tool(std::move(tools[i]), context);
    if (!converted) continue;
    // web_search and web_search_preview are both Anthropic's web_search.
    if (auto name = anthropic_tool_name(*converted); name && !names.emplace(*name).second) {
      // `i` is the tool's index in the input, counting tools skipped before it.
      context.warning_context.warn(indexed("tools", i), WarningAction::Dropped,
                                   "duplicate tool name");
      continue;
    }
    out.push_back(std::move(*converted));
  }
  // The kept tools go to `sent_tools`, whose result is what this returns.
  return sent_tools(std::move(out));
}

std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(
    ToolChoice choice, const std::optional<std::vector<AnthropicToolUnion>>& tools,
    AnthropicConversionContext& context) {
  using C = AnthropicToolChoice;
  return std::visit(
      overloaded{
          [&](ToolChoiceMode mode) -> std::optional<C> {
            // None maps to none, auto to auto, and required falls through to Anthropic's any.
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
            // With no tools sent, or no tool whose name equals the chosen one, the choice cannot
            // be honoured.
            bool sent = tools && std::ranges::any_of(*tools, [&](const AnthropicToolUnion& tool) {
                          return anthropic_tool_name(tool) == *function.name;
                        });
            if (!sent) {
              context.warning_context.warn("tool_choice", WarningAction::Dropped,
                                           std::string(kNamesUnsentTool));
              return std::nullopt;
            }
            // The chosen name is moved in; the second member is left empty.
            return C{C::Tool{std::move(*function.name), std::nullopt}};
          },
          [&](AllowedToolChoice&) -> std::optional<C> {
            // An allowed-tools choice has no Anthropic form and is dropped with a warning.
            context.warning_context.warn("tool_choice.allowed_tools", WarningAction::Dropped,
                                         "not representable in Anthropic");
            return std::nullopt;
          },
      },
      choice.value);
}

}  // namespace vantorel

#include "chat_completions/convert/request_web_search_into_open_responses.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/writer.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;

std::optional<SearchContextSize> chat_completions_search_context_size_into_open_responses(
    const JsonValue& value, WarningContext& ctx) {
  std::optional<SearchContextSize> size;
  if (value.is_string()) {
    size = setting_from_name<SearchContextSize>(value.as_string());
  } else if (value.is_object() && value.as_object().size() == 1 &&
             value.as_object().front().second.is_null()) {
    size = setting_from_name<SearchContextSize>(value.as_object().front().first);
  }
  if (!size)
    ctx.warn("search_context_size", WarningAction::Dropped,
             "invalid search_context_size value: " + to_json_text(value));
  return size;
}

std::optional<std::string> chat_completions_json_string_field(JsonValue& object,
                                                              std::string_view prefix,
                                                              std::string_view key,
                                                              WarningContext& ctx) {
  JsonValue* member = object.find(key);
  if (!member || member->is_null()) return std::nullopt;
  if (member->is_string()) return std::move(member->as_string());
  std::string field(prefix);
  field += '.';
  field += key;
  ctx.warn(field, WarningAction::Dropped, "expected string");
  return std::nullopt;
}

std::optional<std::vector<std::string>> chat_completions_json_string_array_field(
    JsonValue& value, std::string_view field, WarningContext& ctx) {
  if (!value.is_array()) {
    ctx.warn(field, WarningAction::Dropped, "expected array of strings");
    return std::nullopt;
  }
  JsonArray& elements = value.as_array();
  std::vector<std::string> out;
  out.reserve(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].is_string())
      out.push_back(std::move(elements[k].as_string()));
    else
      ctx.warn(indexed(field, k), WarningAction::Dropped, "expected string");
  }
  return out;
}

std::optional<std::vector<std::string>> chat_completions_web_search_filters_into_open_responses(
    JsonValue& filters, WarningContext& ctx) {
  if (filters.is_null()) return std::nullopt;
  if (!filters.is_object()) {
    ctx.warn("filters", WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  std::vector<std::string> domains;
  JsonValue* allowed = filters.find("allowed_domains");
  if (allowed && !allowed->is_null())
    if (auto list =
            chat_completions_json_string_array_field(*allowed, "filters.allowed_domains", ctx))
      domains = std::move(*list);
  for (const auto& [key, member] : filters.as_object())
    if (key != "allowed_domains")
      ctx.warn("filters." + key, WarningAction::Dropped, "unsupported web_search filter field");
  if (domains.empty()) return std::nullopt;
  return domains;
}

std::optional<UserLocation> chat_completions_user_location_into_open_responses(
    JsonValue& value, std::string_view field, WarningContext& ctx) {
  if (!value.is_object()) {
    ctx.warn(field, WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  if (const JsonValue* type = value.find("type"); type && !type->is_null()) {
    std::string type_field = std::string(field) + ".type";
    if (!type->is_string())
      ctx.warn(type_field, WarningAction::Dropped, "expected string");
    else if (type->as_string() != "approximate")
      ctx.warn(type_field, WarningAction::Dropped,
               "expected approximate; normalized to approximate");
  }
  UserLocation location;
  location.type = "approximate";
  location.city = chat_completions_json_string_field(value, field, "city", ctx);
  location.country = chat_completions_json_string_field(value, field, "country", ctx);
  location.region = chat_completions_json_string_field(value, field, "region", ctx);
  location.timezone = chat_completions_json_string_field(value, field, "timezone", ctx);
  return location;
}

}  // namespace

OpenResponsesTool chat_completions_web_search_tool_into_open_responses(
    ChatCompletionsToolWebSearch entry, WarningContext& ctx) {
  if (entry.search_content_types)
    ctx.warn("search_content_types", WarningAction::Dropped,
             "not supported in Open Responses web_search tools");
  for (const auto& member : entry.other)
    ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search field");

  auto domains_list = [&]() -> std::optional<std::vector<std::string>> {
    auto list = chat_completions_json_string_array_field(*entry.domains, "domains", ctx);
    if (!list || list->empty()) return std::nullopt;
    return list;
  };
  std::optional<std::vector<std::string>> allowed;
  if (entry.filters) {
    allowed = chat_completions_web_search_filters_into_open_responses(*entry.filters, ctx);
    if (entry.domains) {
      if (allowed)
        ctx.warn("domains", WarningAction::Dropped,
                 "ignored because filters.allowed_domains was also provided");
      else
        allowed = domains_list();
    }
  } else if (entry.domains) {
    allowed = domains_list();
  }

  WebSearchTool tool;
  if (entry.search_context_size)
    tool.search_context_size =
        chat_completions_search_context_size_into_open_responses(*entry.search_context_size, ctx);
  if (entry.user_location)
    tool.user_location = chat_completions_user_location_into_open_responses(*entry.user_location,
                                                                            "user_location", ctx);
  if (allowed) tool.filters = WebSearchFilters{std::move(*allowed)};
  return OpenResponsesTool{std::move(tool)};
}

OpenResponsesTool chat_completions_web_search_options_into_open_responses(JsonValue options,
                                                                          WarningContext& ctx) {
  WebSearchTool tool;
  if (!options.is_object()) {
    ctx.warn("web_search_options", WarningAction::Dropped,
             "expected object; emitted default web_search tool");
    return OpenResponsesTool{std::move(tool)};
  }
  Guard g(ctx, "web_search_options");
  if (const JsonValue* size = options.find("search_context_size"); size && !size->is_null())
    tool.search_context_size = chat_completions_search_context_size_into_open_responses(*size, ctx);
  if (JsonValue* location = options.find("user_location"); location && !location->is_null()) {
    if (!location->is_object()) {
      ctx.warn("user_location", WarningAction::Dropped, "expected object");
    } else {
      if (const JsonValue* type = location->find("type");
          type && type->is_string() && type->as_string() != "approximate")
        ctx.warn("user_location.type", WarningAction::Changed,
                 "expected approximate; normalized to approximate");
      if (JsonValue* approximate = location->find("approximate");
          approximate && !approximate->is_null())
        tool.user_location = chat_completions_user_location_into_open_responses(
            *approximate, "user_location.approximate", ctx);
    }
  }
  for (const auto& member : options.as_object())
    if (member.first != "search_context_size" && member.first != "user_location")
      ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search_options field");
  return OpenResponsesTool{std::move(tool)};
}

}  // namespace vantorel

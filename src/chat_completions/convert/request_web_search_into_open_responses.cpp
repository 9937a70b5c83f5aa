/*
 * Builds an Open Responses web_search tool from either a Chat Completions web_search tool entry or
 * the request's web_search_options key. Each field is held as a Checked value: one whose value did
 * not parse as the expected kind is dropped with a warning under its field path, and each unknown
 * member listed in `other` is reported. Allowed domains come from filters.allowed_domains or, when
 * that gives none, from `domains`. The user location's type is always set to "approximate", with a
 * warning when another value was given.
 */
#include "chat_completions/convert/request_web_search_into_open_responses.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/mappings.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Guard = WarningContext::PathGuard;
using Location = ChatCompletionsWebSearchLocation;

// A valid size maps to the setting of the same name; an invalid one is quoted in the warning as
// the JSON that was given.
std::optional<SearchContextSize> chat_completions_search_context_size_into_open_responses(
    const Checked<ChatCompletionsSearchContextSize>& size, WarningContext& ctx) {
  if (size.value) return setting_of_same_name<SearchContextSize>(*size.value);
  ctx.warn("search_context_size", WarningAction::Dropped,
           "invalid search_context_size value: " + to_json_text(size.given));
  return std::nullopt;
}

// `Member` points to an optional checked text field of the location, and the warning path is built
// from `prefix` and that member.
template <auto Member>
std::optional<std::string> chat_completions_location_text(Location& location,
                                                          std::string_view prefix,
                                                          WarningContext& ctx) {
  auto& text = location.*Member;
  // An absent field is left out without a warning; only a present value of the wrong kind is
  // reported.
  if (!text) return std::nullopt;
  if (text->value) return std::move(*text->value);
  ctx.warn(field_path<Member>(prefix), WarningAction::Dropped, "expected string");
  return std::nullopt;
}

// Elements that are not strings are dropped one by one and the rest are kept. A list made only of
// such elements gives an empty list, not none.
std::optional<std::vector<std::string>> chat_completions_text_list(ChatCompletionsTextList& list,
                                                                   std::string_view field,
                                                                   WarningContext& ctx) {
  if (!list.value) {
    ctx.warn(field, WarningAction::Dropped, "expected array of strings");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(list.value->size());
  for (size_t k = 0; k < list.value->size(); ++k) {
    Checked<std::string>& element = (*list.value)[k];
    if (element.value)
      out.push_back(std::move(*element.value));
    else
      ctx.warn(indexed(field, k), WarningAction::Dropped, "expected string");
  }
  return out;
}

std::optional<std::vector<std::string>> chat_completions_web_search_filters_into_open_responses(
    Checked<ChatCompletionsWebSearchFilters>& checked, WarningContext& ctx) {
  using F = ChatCompletionsWebSearchFilters;
  // The path of the filters field, used as the prefix of every warning below.
  constexpr std::string_view kFilters = field_name<&ChatCompletionsToolWebSearch::filters>;
  if (!checked.value) {
    ctx.warn(kFilters, WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  F& filters = *checked.value;
  std::vector<std::string> domains;
  if (filters.allowed_domains)
    if (auto list = chat_completions_text_list(*filters.allowed_domains,
                                               field_path<&F::allowed_domains>(kFilters), ctx))
      domains = std::move(*list);
  // Every unknown member of filters is reported, even when allowed_domains was given.
  for (const auto& member : filters.other)
    ctx.warn(std::string(kFilters) + "." + member.first, WarningAction::Dropped,
             "unsupported web_search filter field");
  // An empty domain list counts as no filter, so the caller may fall back to `domains`.
  if (domains.empty()) return std::nullopt;
  return domains;
}

std::optional<UserLocation> chat_completions_user_location_into_open_responses(
    Checked<Location>& checked, std::string_view field, WarningContext& ctx) {
  if (!checked.value) {
    ctx.warn(field, WarningAction::Dropped, "expected object");
    return std::nullopt;
  }
  Location& where = *checked.value;
  if (where.type) {
    std::string type_field = field_path<&Location::type>(field);
    // A wrong-kind or wrong-valued type is reported, and the location is still built below with
    // type "approximate".
    if (!where.type->value)
      ctx.warn(type_field, WarningAction::Dropped, "expected string");
    else if (*where.type->value != "approximate")
      ctx.warn(type_field, WarningAction::Dropped,
               "expected approximate; normalized to approximate");
  }
  UserLocation location;
  location.type = "approximate";
  location.city = chat_completions_location_text<&Location::city>(where, field, ctx);
  location.country = chat_completions_location_text<&Location::country>(where, field, ctx);
  location.region = chat_completions_location_text<&Location::region>(where, field, ctx);
  location.timezone = chat_completions_location_text<&Location::timezone>(where, field, ctx);
  return location;
}

}  // namespace

OpenResponsesTool chat_completions_web_search_tool_into_open_responses(
    ChatCompletionsToolWebSearch entry, WarningContext& ctx) {
  using W = ChatCompletionsToolWebSearch;
  // search_content_types has no counterpart in the Open Responses tool, so it is reported as
  // dropped.
  ctx.warn_dropped<&W::search_content_types>(entry,
                                             "not supported in Open Responses web_search tools");
  for (const auto& member : entry.other)
    ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search field");

  // Called only when entry.domains is set, which makes the dereference sound. An empty result
  // counts as none.
  auto domains_list = [&]() -> std::optional<std::vector<std::string>> {
    auto list = chat_completions_text_list(*entry.domains, field_name<&W::domains>, ctx);
    if (!list || list->empty()) return std::nullopt;
    return list;
  };
  std::optional<std::vector<std::string>> allowed;
  // When both fields are given, filters.allowed_domains wins and `domains` is ignored with a
  // warning. `domains` is used only when filters gave no domain.
  if (entry.filters) {
    allowed = chat_completions_web_search_filters_into_open_responses(*entry.filters, ctx);
    if (entry.domains) {
      if (allowed)
        ctx.warn(field_name<&W::domains>, WarningAction::Dropped,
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
    tool.user_location = chat_completions_user_location_into_open_responses(
        *entry.user_location, field_name<&W::user_location>, ctx);
  // Filters are set only when some domain was found.
  if (allowed) tool.filters = WebSearchFilters{std::move(*allowed)};
  return OpenResponsesTool{std::move(tool)};
}

OpenResponsesTool chat_completions_web_search_options_into_open_responses(
    Checked<ChatCompletionsWebSearchOptions> checked, WarningContext& ctx) {
  using U = ChatCompletionsWebSearchUserLocation;
  WebSearchTool tool;
  // A value of the wrong kind still gives a tool, the default web_search tool with every setting
  // absent.
  if (!checked.value) {
    ctx.warn("web_search_options", WarningAction::Dropped,
             "expected object; emitted default web_search tool");
    return OpenResponsesTool{std::move(tool)};
  }
  ChatCompletionsWebSearchOptions& options = *checked.value;
  // Puts "web_search_options" in front of every warning path from here on.
  Guard g(ctx, "web_search_options");
  if (options.search_context_size)
    tool.search_context_size =
        chat_completions_search_context_size_into_open_responses(*options.search_context_size, ctx);
  if (options.user_location) {
    constexpr std::string_view kUserLocation =
        field_name<&ChatCompletionsWebSearchOptions::user_location>;
    if (!options.user_location->value) {
      ctx.warn(kUserLocation, WarningAction::Dropped, "expected object");
    } else {
      U& location = *options.user_location->value;
      // A wrong type is reported as changed, not dropped, because the location keeps going as
      // approximate.
      if (location.type && *location.type != "approximate")
        ctx.warn(field_path<&U::type>(kUserLocation), WarningAction::Changed,
                 "expected approximate; normalized to approximate");
      // Only the approximate sub-object supplies the location; without it the tool has none.
      if (location.approximate)
        tool.user_location = chat_completions_user_location_into_open_responses(
            *location.approximate, field_path<&U::approximate>(kUserLocation), ctx);
    }
  }
  for (const auto& member : options.other)
    ctx.warn(member.first, WarningAction::Dropped, "unsupported web_search_options field");
  return OpenResponsesTool{std::move(tool)};
}

}  // namespace vantorel

// Tool definitions of a request, a response and the tool-search items.
//
// A tool is read whole into a JsonValue first and its kinds read from that
// value: optional texts and flags of the wrong JSON kind count as absent, and
// every "web_search_…" type is the web-search tool, written back as "web_search".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "de/describe.h"
#include "json/value.h"
#include "open_responses/enums.h"

namespace vantorel {

struct UserLocation {
  std::string type;  // any text, stored unchanged
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> timezone;
  static constexpr std::string_view expecting = "struct UserLocation";
  static constexpr auto fields =
      std::make_tuple(req("type", &UserLocation::type), opt("city", &UserLocation::city),
                      opt("country", &UserLocation::country), opt("region", &UserLocation::region),
                      opt("timezone", &UserLocation::timezone));
};

struct WebSearchFilters {
  std::vector<std::string> allowed_domains;
  static constexpr std::string_view expecting = "struct WebSearchFilters";
  static constexpr auto fields = std::make_tuple(
      dflt("allowed_domains", &WebSearchFilters::allowed_domains, Write::OmitEmpty));
};

// The kinds below are always read from an object, so their `expecting` names
// never show.
struct FunctionTool {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> parameters;  // the schema, carried as read
  std::optional<bool> strict;
  std::optional<bool> defer_loading;
  static constexpr std::string_view expecting = "struct FunctionTool";
  static constexpr auto fields = std::make_tuple(
      lenient(req("name", &FunctionTool::name)),
      lenient(opt("description", &FunctionTool::description)),
      opt("parameters", &FunctionTool::parameters), lenient(opt("strict", &FunctionTool::strict)),
      lenient(opt("defer_loading", &FunctionTool::defer_loading)));
};

struct WebSearchTool {
  std::optional<SearchContextSize> search_context_size;
  std::optional<UserLocation> user_location;
  std::optional<WebSearchFilters> filters;
  static constexpr std::string_view expecting = "struct WebSearchTool";
  static constexpr auto fields = std::make_tuple(
      opt("search_context_size", &WebSearchTool::search_context_size),
      opt("user_location", &WebSearchTool::user_location), opt("filters", &WebSearchTool::filters));
};

struct CustomTool {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> format;  // the grammar, carried as read
  std::optional<bool> defer_loading;
  static constexpr std::string_view expecting = "struct CustomTool";
  static constexpr auto fields = std::make_tuple(
      lenient(req("name", &CustomTool::name)),
      lenient(opt("description", &CustomTool::description)), opt("format", &CustomTool::format),
      lenient(opt("defer_loading", &CustomTool::defer_loading)));
};

struct ToolSearchTool {
  std::optional<std::string> description;
  std::optional<ToolSearchExecution> execution;
  std::optional<JsonValue> parameters;
  static constexpr std::string_view expecting = "struct ToolSearchTool";
  static constexpr auto fields = std::make_tuple(
      lenient(opt("description", &ToolSearchTool::description)),
      opt("execution", &ToolSearchTool::execution), opt("parameters", &ToolSearchTool::parameters));
};

// One tool: a tag that names none of the kinds fails, listing the web-search
// family as "web_search*"; a missing or non-text tag is a missing one.
struct OpenResponsesTool {
  std::variant<FunctionTool, WebSearchTool, CustomTool, ToolSearchTool> value;

  static constexpr std::string_view expecting = "internally tagged enum OpenResponsesTool";
  static constexpr auto tags =
      std::to_array<std::string_view>({"function", "web_search", "custom", "tool_search"});
  static constexpr auto tag_families =
      std::to_array<TagFamily>({{1, "web_search_", "web_search*"}});
  static constexpr bool read_as_value = true;
  static constexpr bool value_variants = true;
  static constexpr bool lenient_tag = true;
};

}  // namespace vantorel

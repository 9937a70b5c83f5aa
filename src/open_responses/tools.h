// Tool definitions of a request, a response and the tool-search items.
//
// A tool is read whole into a JsonValue first and then looked up by its own
// reader (tools.cpp), not by the generic record rules: optional texts and flags
// of the wrong JSON kind count as absent, and every "web_search_…" type is the
// web-search tool, written back as "web_search".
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

// The kinds below are described for writing only; their `expecting` names never
// show, since reading goes through the tool's own reader.
struct FunctionTool {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> parameters;  // the schema, carried as read
  std::optional<bool> strict;
  std::optional<bool> defer_loading;
  static constexpr std::string_view expecting = "struct FunctionTool";
  static constexpr auto fields = std::make_tuple(
      req("name", &FunctionTool::name), opt("description", &FunctionTool::description),
      opt("parameters", &FunctionTool::parameters), opt("strict", &FunctionTool::strict),
      opt("defer_loading", &FunctionTool::defer_loading));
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
      req("name", &CustomTool::name), opt("description", &CustomTool::description),
      opt("format", &CustomTool::format), opt("defer_loading", &CustomTool::defer_loading));
};

struct ToolSearchTool {
  std::optional<std::string> description;
  std::optional<ToolSearchExecution> execution;
  std::optional<JsonValue> parameters;
  static constexpr std::string_view expecting = "struct ToolSearchTool";
  static constexpr auto fields = std::make_tuple(opt("description", &ToolSearchTool::description),
                                                 opt("execution", &ToolSearchTool::execution),
                                                 opt("parameters", &ToolSearchTool::parameters));
};

struct OpenResponsesTool;

// Reads one tool from a JsonValue; every route ends here.
OpenResponsesTool open_responses_tool_from_json_value(const JsonValue& value);
JsonValue open_responses_tool_to_json_value(const OpenResponsesTool& tool);

struct OpenResponsesTool {
  std::variant<FunctionTool, WebSearchTool, CustomTool, ToolSearchTool> value;

  // Written as a tagged union; every web search type is written "web_search".
  // Reading takes its own rules (below), so these names never show in an error.
  static constexpr std::string_view expecting = "internally tagged enum OpenResponsesTool";
  static constexpr auto tags =
      std::to_array<std::string_view>({"function", "web_search", "custom", "tool_search"});

  // On every route the entry is taken whole as a JsonValue (keys sorted, a
  // repeated key keeping its last value), so no key inside is tracked and no
  // duplicate can fail.
  template <class S>
  static void read_hook(S& src, OpenResponsesTool& out) {
    JsonValue entry;
    src.read_opaque(entry);
    out = open_responses_tool_from_json_value(entry);
  }
};

}  // namespace vantorel

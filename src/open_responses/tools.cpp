/*
 * Reads one tool definition from a JsonValue that has already been parsed, choosing the kind from
 * its "type" text and filling that kind's fields one by one with the helpers below. Texts and
 * flags go through the lenient readers. Opaque values and nested settings go through nested(), and
 * only the nested settings are read strictly. Writing back needs no such hand work and goes
 * through the generic to_json_value of OpenResponsesTool.
 */
#include "open_responses/tools.h"

#include <array>
#include <type_traits>

#include "de/read.h"
#include "de/write.h"
#include "json/error.h"

namespace vantorel {

namespace {

// The names of the unknown-kind error: "web_search*" stands for the family of
// web-search types and is not itself accepted.
constexpr auto kKindNames =
    std::to_array<std::string_view>({"function", "web_search*", "custom", "tool_search"});

// Optional texts and flags of the wrong JSON kind count as absent.
std::optional<std::string> lenient_string(const JsonValue& tool, std::string_view key) {
  const JsonValue* v = tool.find(key);
  // A missing key, a null or a value of another kind all give nullopt; for example {"description":
  // 5} reads as no description instead of failing.
  if (v && v->is_string()) return v->as_string();
  return std::nullopt;
}

// The same rule holds for flags: "strict": "yes" reads as an absent flag.
std::optional<bool> lenient_bool(const JsonValue& tool, std::string_view key) {
  const JsonValue* v = tool.find(key);
  if (v && v->is_bool()) return v->as_bool();
  return std::nullopt;
}

std::string required_name(const JsonValue& tool) {
  // A name that is present but not text is reported the same as a missing one; for example
  // {"name": 3} fails with missing field "name".
  const JsonValue* v = tool.find("name");
  if (!v || !v->is_string()) errors::missing_field("name");
  return v->as_string();
}

// Opaque values and nested settings: null gives none; a nested setting must read.
template <class T>
std::optional<T> nested(const JsonValue& tool, std::string_view key) {
  const JsonValue* v = tool.find(key);
  // An explicit null and an absent key both give nullopt. For JsonValue any other value is kept as
  // it is, even a string, while a typed setting's read errors propagate.
  if (!v || v->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, JsonValue>)
    return *v;
  else
    return read_from_value<T>(*v);
}

bool is_web_search(std::string_view type) {
  // Matches "web_search" exactly or any name with the "web_search_" prefix; "web_search_preview"
  // matches, "web_searching" does not.
  return type == "web_search" || type.starts_with("web_search_");
}

}  // namespace

OpenResponsesTool open_responses_tool_from_json_value(const JsonValue& value) {
  const JsonValue* type = value.find("type");
  // The tag is checked before anything else, so a tool without a text "type" fails as a missing
  // field whatever else it holds.
  if (!type || !type->is_string()) errors::missing_field("type");
  std::string_view t = type->as_string();

  OpenResponsesTool out;
  if (t == "function") {
    FunctionTool f;
    f.name = required_name(value);
    f.description = lenient_string(value, "description");
    f.parameters = nested<JsonValue>(value, "parameters");
    f.strict = lenient_bool(value, "strict");
    f.defer_loading = lenient_bool(value, "defer_loading");
    out.value = std::move(f);
  } else if (is_web_search(t)) {
    WebSearchTool w;
    w.search_context_size = nested<SearchContextSize>(value, "search_context_size");
    w.user_location = nested<UserLocation>(value, "user_location");
    w.filters = nested<WebSearchFilters>(value, "filters");
    out.value = std::move(w);
  } else if (t == "custom") {
    CustomTool c;
    c.name = required_name(value);
    c.description = lenient_string(value, "description");
    c.format = nested<JsonValue>(value, "format");
    c.defer_loading = lenient_bool(value, "defer_loading");
    out.value = std::move(c);
  } else if (t == "tool_search") {
    ToolSearchTool s;
    s.description = lenient_string(value, "description");
    s.execution = nested<ToolSearchExecution>(value, "execution");
    s.parameters = nested<JsonValue>(value, "parameters");
    out.value = std::move(s);
  } else {
    // Any other tag is rejected, listing kKindNames as the accepted kinds.
    errors::unknown_variant(t, kKindNames);
  }
  return out;
}

JsonValue open_responses_tool_to_json_value(const OpenResponsesTool& tool) {
  return to_json_value(tool);
}

}  // namespace vantorel

// The request's tools entries and tool choice.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "anthropic/cache_control.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// A client tool. `input_schema` is any JSON value, null included.
struct AnthropicTool {
  std::string name;
  std::optional<std::string> description;
  JsonValue input_schema;
  std::optional<CacheControl> cache_control;
  std::optional<bool> strict;
  std::optional<std::string> type;
  std::optional<bool> defer_loading;
  using T = AnthropicTool;
  static constexpr std::string_view expecting = "struct AnthropicTool";
  static constexpr auto fields = std::make_tuple(
      req("name", &T::name), opt("description", &T::description),
      req("input_schema", &T::input_schema), opt("cache_control", &T::cache_control),
      opt("strict", &T::strict), opt("type", &T::type), opt("defer_loading", &T::defer_loading));

  // Server tools have no input schema: the tools union passes them by without
  // the cost of a failed read.
  static bool may_accept(const JsonValue& v) {
    if (v.is_array()) return true;
    if (!v.is_object()) return false;
    bool name = false, schema = false;
    for (const auto& [key, value] : v.as_object()) {
      name = name || key == "name";
      schema = schema || key == "input_schema";
    }
    return name && schema;
  }
};

// Server tools, and any entry that does not read as a client tool, are kept
// whole: a tools entry never fails.
struct AnthropicToolUnion {
  std::variant<AnthropicTool, JsonValue> value;
  static constexpr std::string_view untagged_name = "AnthropicToolUnion";
};

struct AnthropicToolChoice {
  template <FixedName Expecting>
  struct Mode {
    std::optional<bool> disable_parallel_tool_use;
    static constexpr std::string_view expecting = Expecting.view();
    static constexpr auto fields =
        std::make_tuple(opt("disable_parallel_tool_use", &Mode::disable_parallel_tool_use));
  };
  using Auto = Mode<"struct variant AnthropicToolChoice::Auto">;
  using Any = Mode<"struct variant AnthropicToolChoice::Any">;
  struct Tool {
    std::string name;
    std::optional<bool> disable_parallel_tool_use;
    static constexpr std::string_view expecting = "struct variant AnthropicToolChoice::Tool";
    static constexpr auto fields =
        std::make_tuple(req("name", &Tool::name),
                        opt("disable_parallel_tool_use", &Tool::disable_parallel_tool_use));
  };
  // Ignores every other key, "disable_parallel_tool_use" included.
  struct None {
    static constexpr std::string_view expecting = "struct variant AnthropicToolChoice::None";
    static constexpr auto fields = std::make_tuple();
  };

  std::variant<Auto, Any, Tool, None> value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicToolChoice";
  static constexpr auto tags = std::to_array<std::string_view>({"auto", "any", "tool", "none"});
};

}  // namespace vantorel

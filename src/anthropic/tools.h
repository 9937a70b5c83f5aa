// The request's tools entries and tool choice.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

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
  static constexpr bool told_by_required_keys = true;
};

// The location a web search server tool assumes; every key is written, null
// where it is not known.
struct AnthropicWebSearchLocation {
  std::optional<std::string> type;
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> timezone;
  using L = AnthropicWebSearchLocation;
  static constexpr std::string_view expecting = "struct AnthropicWebSearchLocation";
  static constexpr auto fields = std::make_tuple(
      lenient(opt("type", &L::type, Write::Null)), lenient(opt("city", &L::city, Write::Null)),
      lenient(opt("country", &L::country, Write::Null)),
      lenient(opt("region", &L::region, Write::Null)),
      lenient(opt("timezone", &L::timezone, Write::Null)));
  static constexpr bool object_form_only = true;
};

// A server tool: what a conversion reads of one (a key holding another kind of
// value counts as absent, but the last three count as given even when null), and
// what it writes of one it makes.
struct AnthropicServerTool {
  std::optional<std::string> type;
  std::optional<std::string> name;
  std::optional<AnthropicWebSearchLocation> user_location;
  std::vector<Checked<std::string>> allowed_domains;
  std::vector<JsonValue> blocked_domains;
  std::optional<JsonValue> allowed_callers;
  std::optional<JsonValue> cache_control;
  std::optional<JsonValue> max_uses;
  using S = AnthropicServerTool;
  static constexpr std::string_view expecting = "struct AnthropicServerTool";
  static constexpr auto fields =
      std::make_tuple(lenient(opt("type", &S::type)), lenient(opt("name", &S::name)),
                      lenient(opt("user_location", &S::user_location)),
                      lenient(dflt("allowed_domains", &S::allowed_domains, Write::OmitEmpty)),
                      lenient(dflt("blocked_domains", &S::blocked_domains, Write::OmitEmpty)),
                      null_as_value(opt("allowed_callers", &S::allowed_callers)),
                      null_as_value(opt("cache_control", &S::cache_control)),
                      null_as_value(opt("max_uses", &S::max_uses)));
  static constexpr bool object_form_only = true;
};

// Server tools, and any entry that does not read as a client tool, are kept
// whole, and written back so: a tools entry never fails.
struct AnthropicToolUnion {
  std::variant<AnthropicTool, Checked<AnthropicServerTool>> value;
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

// Tool choice: a specific tool, an allowed-tools list, or a mode name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "de/describe.h"
#include "json/value.h"
#include "open_responses/enums.h"

namespace vantorel {

struct SpecificToolChoice {
  struct Function {
    std::optional<std::string> name;
    static constexpr std::string_view expecting = "struct variant SpecificToolChoice::Function";
    static constexpr auto fields = std::make_tuple(opt("name", &Function::name));
  };
  struct Custom {
    std::string name;
    static constexpr std::string_view expecting = "struct variant SpecificToolChoice::Custom";
    static constexpr auto fields = std::make_tuple(req("name", &Custom::name));
  };

  std::variant<Function, Custom> value;
  static constexpr std::string_view expecting = "internally tagged enum SpecificToolChoice";
  static constexpr auto tags = std::to_array<std::string_view>({"function", "custom"});
};

// `type` is stored as given; the Chat Completions conversion writes "allowed_tools".
struct AllowedToolChoice {
  std::string type;
  std::vector<SpecificToolChoice> tools;
  std::optional<ToolChoiceMode> mode;
  static constexpr std::string_view expecting = "struct AllowedToolChoice";
  static constexpr auto fields = std::make_tuple(req("type", &AllowedToolChoice::type),
                                                 req("tools", &AllowedToolChoice::tools),
                                                 opt("mode", &AllowedToolChoice::mode));
};

// Tried in this order, so an object that fits both the specific and the
// allowed-tools shape is a specific choice.
struct ToolChoice {
  std::variant<SpecificToolChoice, AllowedToolChoice, ToolChoiceMode> value;
  static constexpr std::string_view untagged_name = "ToolChoice";
};

}  // namespace vantorel

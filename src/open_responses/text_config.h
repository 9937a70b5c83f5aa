// The text settings of a request or response: the output format and verbosity.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "de/describe.h"
#include "json/value.h"
#include "open_responses/enums.h"

namespace vantorel {

// An internally tagged choice of output format; the tags are listed in the order of the variant's
// alternatives, so a new format needs both lists changed together.
struct TextFormat {
  struct Text {
    static constexpr std::string_view expecting = "struct variant TextFormat::Text";
    // Text and JsonObject carry no fields, so only their tag tells them apart.
    static constexpr auto fields = std::make_tuple();
  };
  struct JsonObject {
    static constexpr std::string_view expecting = "struct variant TextFormat::JsonObject";
    static constexpr auto fields = std::make_tuple();
  };
  struct JsonSchema {
    std::string name;
    std::optional<std::string> description;
    std::optional<JsonValue> schema;  // carried, never inspected
    std::optional<bool> strict;
    static constexpr std::string_view expecting = "struct variant TextFormat::JsonSchema";
    // Only name is required here; a json_schema format without a name fails to read, while any of
    // the other three may be absent.
    static constexpr auto fields = std::make_tuple(
        req("name", &JsonSchema::name), opt("description", &JsonSchema::description),
        opt("schema", &JsonSchema::schema), opt("strict", &JsonSchema::strict));
  };

  std::variant<Text, JsonObject, JsonSchema> value;
  static constexpr std::string_view expecting = "internally tagged enum TextFormat";
  static constexpr auto tags =
      std::to_array<std::string_view>({"text", "json_object", "json_schema"});
};

// Both settings are optional, so an empty object reads as a config with no format and no
// verbosity.
struct TextConfig {
  std::optional<TextFormat> format;
  std::optional<Verbosity> verbosity;
  static constexpr std::string_view expecting = "struct TextConfig";
  static constexpr auto fields =
      std::make_tuple(opt("format", &TextConfig::format), opt("verbosity", &TextConfig::verbosity));
};

}  // namespace vantorel

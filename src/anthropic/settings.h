// The request's system prompt, metadata, thinking and output settings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "anthropic/cache_control.h"
#include "anthropic/names.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// Any `type` text is kept; the converters write "text".
struct AnthropicSystemBlock {
  std::string type;
  std::string text;
  std::optional<CacheControl> cache_control;
  static constexpr std::string_view expecting = "struct AnthropicSystemBlock";
  static constexpr auto fields = std::make_tuple(
      req("type", &AnthropicSystemBlock::type), req("text", &AnthropicSystemBlock::text),
      opt("cache_control", &AnthropicSystemBlock::cache_control));
};

// Either one prompt text or a list of blocks, told apart by the JSON kind since the form carries
// no tag; the variant keeps which form was read.
struct AnthropicSystem {
  std::variant<std::string, std::vector<AnthropicSystemBlock>> value;
  static constexpr std::string_view untagged_name = "AnthropicSystem";
};

// An object without user_id still reads, with user_id left empty.
struct AnthropicMetadata {
  std::optional<std::string> user_id;
  static constexpr std::string_view expecting = "struct AnthropicMetadata";
  static constexpr auto fields = std::make_tuple(opt("user_id", &AnthropicMetadata::user_id));
};

// budget_tokens must be present; display may be left out, and leaving it out is distinct from
// naming either display.
struct AnthropicThinkingEnabled {
  uint64_t budget_tokens = 0;
  std::optional<AnthropicThinkingDisplay> display;
  static constexpr std::string_view expecting = "struct variant AnthropicThinkingConfig::Enabled";
  static constexpr auto fields =
      std::make_tuple(req("budget_tokens", &AnthropicThinkingEnabled::budget_tokens),
                      opt("display", &AnthropicThinkingEnabled::display));
};

// A kind without fields ignores whatever other keys its object carries.
struct AnthropicThinkingConfig {
  using Enabled = AnthropicThinkingEnabled;
  // Carries nothing: the tag alone selects this kind.
  struct Disabled {
    static constexpr std::string_view expecting =
        "struct variant AnthropicThinkingConfig::Disabled";
    static constexpr auto fields = std::make_tuple();
  };
  // Like Enabled it may name a display, but it carries no token budget.
  struct Adaptive {
    std::optional<AnthropicThinkingDisplay> display;
    static constexpr std::string_view expecting =
        "struct variant AnthropicThinkingConfig::Adaptive";
    static constexpr auto fields = std::make_tuple(opt("display", &Adaptive::display));
  };

  // The type key picks the kind by its position in tags, so "enabled" reads Enabled, "disabled"
  // Disabled and "adaptive" Adaptive; tags must stay in the variant's order.
  std::variant<Enabled, Disabled, Adaptive> value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicThinkingConfig";
  static constexpr auto tags = std::to_array<std::string_view>({"enabled", "disabled", "adaptive"});
};

struct AnthropicOutputFormat {
  // The schema is any JSON value, null included.
  struct JsonSchema {
    JsonValue schema;
    static constexpr std::string_view expecting =
        "struct variant AnthropicOutputFormat::JsonSchema";
    static constexpr auto fields = std::make_tuple(req("schema", &JsonSchema::schema));
  };

  // A variant of a single kind, so json_schema is the only tag this type knows.
  std::variant<JsonSchema> value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicOutputFormat";
  static constexpr auto tags = std::to_array<std::string_view>({"json_schema"});
};

// Both keys may be left out: effort is one of the AnthropicEffort names, format the tagged output
// format.
struct AnthropicOutputConfig {
  std::optional<AnthropicEffort> effort;
  std::optional<AnthropicOutputFormat> format;
  static constexpr std::string_view expecting = "struct AnthropicOutputConfig";
  static constexpr auto fields = std::make_tuple(opt("effort", &AnthropicOutputConfig::effort),
                                                 opt("format", &AnthropicOutputConfig::format));
};

}  // namespace vantorel

// The settings records and unions that the keys of a Chat Completions request
// hold. The cache control also serves the text content part of a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "chat_completions/settings.h"
#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// Both flags are optional, so {} reads as options with nothing asked for.
struct ChatCompletionsStreamOptions {
  std::optional<bool> include_usage;
  std::optional<bool> include_obfuscation;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamOptions";
  static constexpr auto fields = std::make_tuple(
      opt("include_usage", &ChatCompletionsStreamOptions::include_usage),
      opt("include_obfuscation", &ChatCompletionsStreamOptions::include_obfuscation));
};

// `type` is any text; it is not checked against a list.
struct ChatCompletionsCacheControl {
  // Required, so a cache control without "type" fails, even inside a text part.
  std::string type;
  // The lifetime is kept as text, not parsed into a duration.
  std::optional<std::string> ttl;
  static constexpr std::string_view expecting = "struct ChatCompletionsCacheControl";
  static constexpr auto fields = std::make_tuple(req("type", &ChatCompletionsCacheControl::type),
                                                 opt("ttl", &ChatCompletionsCacheControl::ttl));
};

// Both halves are optional; an empty object is a valid config with neither set.
struct ChatCompletionsReasoningConfig {
  std::optional<ChatCompletionsReasoningEffort> effort;
  std::optional<ChatCompletionsReasoningSummary> summary;
  static constexpr std::string_view expecting = "struct ChatCompletionsReasoningConfig";
  static constexpr auto fields =
      std::make_tuple(opt("effort", &ChatCompletionsReasoningConfig::effort),
                      opt("summary", &ChatCompletionsReasoningConfig::summary));
};

// A config object, or a bare boolean flag.
struct ChatCompletionsReasoning {
  // An object reads as the config and true or false reads as the flag; any other JSON fails with
  // the union's own name.
  std::variant<ChatCompletionsReasoningConfig, bool> value;
  static constexpr std::string_view untagged_name = "ChatCompletionsReasoning";
};

// One stop text, or a list of them (written back as a list even with one element).
struct ChatCompletionsStop {
  // A bare string and a list both read; on write the single-string form becomes a one-element
  // list.
  std::variant<std::string, std::vector<std::string>> value;
  static constexpr std::string_view untagged_name = "ChatCompletionsStop";
};

// Only name is required. The schema, when given, is held as raw JSON and not validated here.
struct ChatCompletionsJsonSchemaConfig {
  std::string name;
  std::optional<std::string> description;
  std::optional<JsonValue> schema;
  std::optional<bool> strict;
  static constexpr std::string_view expecting = "struct ChatCompletionsJsonSchemaConfig";
  static constexpr auto fields =
      std::make_tuple(req("name", &ChatCompletionsJsonSchemaConfig::name),
                      opt("description", &ChatCompletionsJsonSchemaConfig::description),
                      opt("schema", &ChatCompletionsJsonSchemaConfig::schema),
                      opt("strict", &ChatCompletionsJsonSchemaConfig::strict));
};

// A unit variant: no keys beyond the tag are read.
struct ChatCompletionsResponseFormatText {
  static constexpr std::string_view expecting = "unit variant ChatCompletionsResponseFormat::Text";
  static constexpr auto fields = std::make_tuple();
};

// Like Text, only its tag selects it.
struct ChatCompletionsResponseFormatJsonObject {
  static constexpr std::string_view expecting =
      "unit variant ChatCompletionsResponseFormat::JsonObject";
  static constexpr auto fields = std::make_tuple();
};

// The config sits under "json_schema", so its name must be present there.
struct ChatCompletionsResponseFormatJsonSchema {
  ChatCompletionsJsonSchemaConfig json_schema;
  static constexpr std::string_view expecting =
      "struct variant ChatCompletionsResponseFormat::JsonSchema";
  static constexpr auto fields =
      std::make_tuple(req("json_schema", &ChatCompletionsResponseFormatJsonSchema::json_schema));
};

// Chosen by tag, with tags in the variant's order; an unknown tag matches none.
struct ChatCompletionsResponseFormat {
  std::variant<ChatCompletionsResponseFormatText, ChatCompletionsResponseFormatJsonObject,
               ChatCompletionsResponseFormatJsonSchema>
      value;
  static constexpr std::string_view expecting =
      "internally tagged enum ChatCompletionsResponseFormat";
  static constexpr auto tags =
      std::to_array<std::string_view>({"text", "json_object", "json_schema"});
};

}  // namespace vantorel

// One chunk of a Chat Completions stream. Chunks come and go only as JsonValues
// (never as tracked text): undeclared keys at any depth are dropped silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "chat_completions/response.h"
#include "chat_completions/settings.h"
#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// Both keys are optional, so an object with neither key reads as a delta with both fields empty;
// `arguments` is kept as the text given, so a fragment that is not valid JSON on its own still
// reads.
struct ChatCompletionsStreamFunctionDelta {
  std::optional<std::string> name;
  std::optional<std::string> arguments;  // a fragment of JSON text, never parsed here
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamFunctionDelta";
  static constexpr auto fields =
      std::make_tuple(opt("name", &ChatCompletionsStreamFunctionDelta::name),
                      opt("arguments", &ChatCompletionsStreamFunctionDelta::arguments));
};

// Same shape as the function delta, for a custom tool call; `input` is held as plain text and may
// be any fragment.
struct ChatCompletionsStreamCustomDelta {
  std::optional<std::string> name;
  std::optional<std::string> input;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamCustomDelta";
  static constexpr auto fields =
      std::make_tuple(opt("name", &ChatCompletionsStreamCustomDelta::name),
                      opt("input", &ChatCompletionsStreamCustomDelta::input));
};

// `type` is any text; nothing ties it to which of `function` and `custom` is set.
struct ChatCompletionsStreamToolCall {
  // The only required key of a tool call, so an entry without it fails to read, while id, type and
  // both payloads may each be missing from any chunk.
  uint32_t index = 0;
  std::optional<std::string> id;
  std::optional<std::string> type;
  std::optional<ChatCompletionsStreamFunctionDelta> function;
  std::optional<ChatCompletionsStreamCustomDelta> custom;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamToolCall";
  static constexpr auto fields =
      std::make_tuple(req("index", &ChatCompletionsStreamToolCall::index),
                      opt("id", &ChatCompletionsStreamToolCall::id),
                      opt("type", &ChatCompletionsStreamToolCall::type),
                      opt("function", &ChatCompletionsStreamToolCall::function),
                      opt("custom", &ChatCompletionsStreamToolCall::custom));
};

// `role` is any text.
struct ChatCompletionsStreamDelta {
  std::optional<std::string> role;
  std::optional<std::string> content;
  // Absent and empty stay apart: a missing key leaves the optional unset, while `[]` gives a set
  // but empty vector.
  std::optional<std::vector<ChatCompletionsStreamToolCall>> tool_calls;
  std::optional<std::string> refusal;
  std::optional<std::string> reasoning_content;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamDelta";
  static constexpr auto fields =
      std::make_tuple(opt("role", &ChatCompletionsStreamDelta::role),
                      opt("content", &ChatCompletionsStreamDelta::content),
                      opt("tool_calls", &ChatCompletionsStreamDelta::tool_calls),
                      opt("refusal", &ChatCompletionsStreamDelta::refusal),
                      opt("reasoning_content", &ChatCompletionsStreamDelta::reasoning_content));
};

struct ChatCompletionsStreamChoice {
  // Required, like `delta`, so a choice object missing either key fails to read.
  uint32_t index = 0;
  ChatCompletionsStreamDelta delta;
  // The Write::Null argument sets how an absent finish reason is written; no other optional key of
  // the chunk passes one.
  std::optional<ChatCompletionsFinishReason> finish_reason;
  // Held as an untyped JsonValue, so any JSON shape reads into it unchecked.
  std::optional<JsonValue> logprobs;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamChoice";
  static constexpr auto fields = std::make_tuple(
      req("index", &ChatCompletionsStreamChoice::index),
      req("delta", &ChatCompletionsStreamChoice::delta),
      opt("finish_reason", &ChatCompletionsStreamChoice::finish_reason, Write::Null),
      opt("logprobs", &ChatCompletionsStreamChoice::logprobs));
};

// `object` and `service_tier` are held as any text.
struct ChatCompletionsStreamChunk {
  // The first five keys are required, so a chunk missing any of them, `choices` included, fails to
  // read; the last four may be absent.
  std::string id;
  std::string object;
  uint64_t created = 0;
  std::string model;
  std::vector<ChatCompletionsStreamChoice> choices;
  std::optional<ChatCompletionsUsage> usage;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  std::optional<std::string> obfuscation;
  using C = ChatCompletionsStreamChunk;
  static constexpr std::string_view expecting = "struct ChatCompletionsStreamChunk";
  static constexpr auto fields =
      std::make_tuple(req("id", &C::id), req("object", &C::object), req("created", &C::created),
                      req("model", &C::model), req("choices", &C::choices), opt("usage", &C::usage),
                      opt("system_fingerprint", &C::system_fingerprint),
                      opt("service_tier", &C::service_tier), opt("obfuscation", &C::obfuscation));
};

}  // namespace vantorel

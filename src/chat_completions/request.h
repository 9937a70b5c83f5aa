// The Chat Completions request body. It only ever arrives as payload text, read
// with its undeclared keys tracked (inside stream_options and cache_control too).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "chat_completions/messages.h"
#include "chat_completions/request_settings.h"
#include "chat_completions/settings.h"
#include "chat_completions/tools.h"
#include "chat_completions/web_search.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// Token id text to bias.
using ChatCompletionsLogitBias = std::map<std::string, double>;

// Only model and messages are required. Every other key stays unset when absent, so a rewrite can
// leave out what the client never sent.
struct ChatCompletionsOpenAiRequest {
  std::string model;
  std::vector<ChatCompletionsMessage> messages;
  // Sampling values are held as given; no range is checked here.
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> frequency_penalty;
  std::optional<double> presence_penalty;
  // Both token limits are kept side by side; neither is folded into the other.
  std::optional<uint64_t> max_completion_tokens;
  std::optional<uint64_t> max_tokens;
  std::optional<ChatCompletionsStop> stop;
  std::optional<uint32_t> n;
  std::optional<int64_t> seed;
  std::optional<ChatCompletionsLogitBias> logit_bias;
  std::optional<bool> logprobs;
  // Held in one byte, so the count must fit that width to read.
  std::optional<uint8_t> top_logprobs;
  std::optional<bool> stream;
  std::optional<ChatCompletionsStreamOptions> stream_options;
  std::optional<std::vector<ChatCompletionsTool>> tools;
  std::optional<ChatCompletionsToolChoice> tool_choice;
  std::optional<bool> parallel_tool_calls;
  std::optional<ChatCompletionsResponseFormat> response_format;
  // The flat effort setting and the reasoning object or flag are separate keys, and both may be
  // present at once.
  std::optional<ChatCompletionsReasoningEffort> reasoning_effort;
  std::optional<ChatCompletionsReasoning> reasoning;
  std::optional<std::string> user;
  std::optional<ChatCompletionsServiceTier> service_tier;
  std::optional<bool> store;
  std::optional<std::vector<std::string>> modalities;
  // Held as raw JSON and passed on without being read into a record.
  std::optional<JsonValue> audio;
  std::optional<JsonValue> prediction;
  // Unlike its neighbours, this record is wrapped in Checked.
  std::optional<Checked<ChatCompletionsWebSearchOptions>> web_search_options;
  // Kept as any JSON; its shape is not checked here.
  std::optional<JsonValue> metadata;
  std::optional<ChatCompletionsCacheControl> cache_control;
  std::optional<std::string> safety_identifier;
  std::optional<std::string> prompt_cache_key;
  // Retention is any text, unlike the enumerated settings above.
  std::optional<std::string> prompt_cache_retention;
  std::optional<ChatCompletionsVerbosity> verbosity;

  using R = ChatCompletionsOpenAiRequest;
  static constexpr std::string_view expecting = "struct ChatCompletionsOpenAiRequest";
  // Each key is listed under the same name as its member, in declaration order, with req for the
  // two required keys and opt for the rest.
  static constexpr auto fields = std::make_tuple(
      req("model", &R::model), req("messages", &R::messages), opt("temperature", &R::temperature),
      opt("top_p", &R::top_p), opt("frequency_penalty", &R::frequency_penalty),
      opt("presence_penalty", &R::presence_penalty),
      opt("max_completion_tokens", &R::max_completion_tokens), opt("max_tokens", &R::max_tokens),
      opt("stop", &R::stop), opt("n", &R::n), opt("seed", &R::seed),
      opt("logit_bias", &R::logit_bias), opt("logprobs", &R::logprobs),
      opt("top_logprobs", &R::top_logprobs), opt("stream", &R::stream),
      opt("stream_options", &R::stream_options), opt("tools", &R::tools),
      opt("tool_choice", &R::tool_choice), opt("parallel_tool_calls", &R::parallel_tool_calls),
      opt("response_format", &R::response_format), opt("reasoning_effort", &R::reasoning_effort),
      opt("reasoning", &R::reasoning), opt("user", &R::user), opt("service_tier", &R::service_tier),
      opt("store", &R::store), opt("modalities", &R::modalities), opt("audio", &R::audio),
      opt("prediction", &R::prediction), opt("web_search_options", &R::web_search_options),
      opt("metadata", &R::metadata), opt("cache_control", &R::cache_control),
      opt("safety_identifier", &R::safety_identifier),
      opt("prompt_cache_key", &R::prompt_cache_key),
      opt("prompt_cache_retention", &R::prompt_cache_retention), opt("verbosity", &R::verbosity));
};

}  // namespace vantorel

// The whole (non-streaming) Chat Completions response. It arrives as payload
// text, read with the undeclared keys of its plain records tracked; the usage
// records also serve stream chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "chat_completions/settings.h"
#include "chat_completions/tools.h"
#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// Each count is optional, so a provider that sends only cached_tokens still reads.
struct ChatCompletionsPromptTokensDetails {
  std::optional<uint64_t> cached_tokens;
  std::optional<uint64_t> cache_write_tokens;
  std::optional<uint64_t> audio_tokens;
  static constexpr std::string_view expecting = "struct ChatCompletionsPromptTokensDetails";
  static constexpr auto fields = std::make_tuple(
      opt("cached_tokens", &ChatCompletionsPromptTokensDetails::cached_tokens),
      opt("cache_write_tokens", &ChatCompletionsPromptTokensDetails::cache_write_tokens),
      opt("audio_tokens", &ChatCompletionsPromptTokensDetails::audio_tokens));
};

// All four counts are optional and stay unset when absent.
struct ChatCompletionsCompletionTokensDetails {
  std::optional<uint64_t> reasoning_tokens;
  std::optional<uint64_t> audio_tokens;
  std::optional<uint64_t> accepted_prediction_tokens;
  std::optional<uint64_t> rejected_prediction_tokens;
  using D = ChatCompletionsCompletionTokensDetails;
  static constexpr std::string_view expecting = "struct ChatCompletionsCompletionTokensDetails";
  static constexpr auto fields = std::make_tuple(
      opt("reasoning_tokens", &D::reasoning_tokens), opt("audio_tokens", &D::audio_tokens),
      opt("accepted_prediction_tokens", &D::accepted_prediction_tokens),
      opt("rejected_prediction_tokens", &D::rejected_prediction_tokens));
};

struct ChatCompletionsUsage {
  // Zero is only the member's start value. The three totals are required on read, and total_tokens
  // is taken as sent, not summed from the other two.
  uint64_t prompt_tokens = 0;
  uint64_t completion_tokens = 0;
  uint64_t total_tokens = 0;
  // The breakdowns are optional, and no check ties them to the totals.
  std::optional<ChatCompletionsPromptTokensDetails> prompt_tokens_details;
  std::optional<ChatCompletionsCompletionTokensDetails> completion_tokens_details;
  static constexpr std::string_view expecting = "struct ChatCompletionsUsage";
  static constexpr auto fields = std::make_tuple(
      req("prompt_tokens", &ChatCompletionsUsage::prompt_tokens),
      req("completion_tokens", &ChatCompletionsUsage::completion_tokens),
      req("total_tokens", &ChatCompletionsUsage::total_tokens),
      opt("prompt_tokens_details", &ChatCompletionsUsage::prompt_tokens_details),
      opt("completion_tokens_details", &ChatCompletionsUsage::completion_tokens_details));
};

// All four keys are required, so a citation missing its title fails.
struct ChatCompletionsUrlCitation {
  std::string url;
  std::string title;
  // The offsets are read as given; nothing checks that start_index comes before end_index or fits
  // the content.
  uint64_t start_index = 0;
  uint64_t end_index = 0;
  static constexpr std::string_view expecting = "struct ChatCompletionsUrlCitation";
  static constexpr auto fields =
      std::make_tuple(req("url", &ChatCompletionsUrlCitation::url),
                      req("title", &ChatCompletionsUrlCitation::title),
                      req("start_index", &ChatCompletionsUrlCitation::start_index),
                      req("end_index", &ChatCompletionsUrlCitation::end_index));
};

struct ChatCompletionsAnnotationUrlCitation {
  ChatCompletionsUrlCitation url_citation;
  static constexpr std::string_view expecting =
      "struct variant ChatCompletionsAnnotation::UrlCitation";
  static constexpr auto fields =
      std::make_tuple(req("url_citation", &ChatCompletionsAnnotationUrlCitation::url_citation));
};

struct ChatCompletionsAnnotation {
  // The union has one kind, so any annotation tag other than "url_citation" fails to read.
  std::variant<ChatCompletionsAnnotationUrlCitation> value;
  static constexpr std::string_view expecting = "internally tagged enum ChatCompletionsAnnotation";
  static constexpr auto tags = std::to_array<std::string_view>({"url_citation"});
};

struct ChatCompletionsAudioOutput {
  std::string id;
  std::string data;
  // Required like the rest; held as the number sent, with no unit conversion.
  uint64_t expires_at = 0;
  std::string transcript;
  static constexpr std::string_view expecting = "struct ChatCompletionsAudioOutput";
  static constexpr auto fields = std::make_tuple(
      req("id", &ChatCompletionsAudioOutput::id), req("data", &ChatCompletionsAudioOutput::data),
      req("expires_at", &ChatCompletionsAudioOutput::expires_at),
      req("transcript", &ChatCompletionsAudioOutput::transcript));
};

// `role` is any text. `content` is one string only. An absent `tool_calls` is
// told apart from an empty one; an empty `annotations` list is left out.
struct ChatCompletionsAssistantMessage {
  // Required, yet any value reads, not only "assistant".
  std::string role;
  std::optional<std::string> content;
  std::optional<std::vector<ChatCompletionsToolCall>> tool_calls;
  std::optional<std::string> refusal;
  std::optional<std::string> reasoning_content;
  // A missing key reads as an empty list.
  std::vector<ChatCompletionsAnnotation> annotations;
  std::optional<ChatCompletionsAudioOutput> audio;
  using M = ChatCompletionsAssistantMessage;
  static constexpr std::string_view expecting = "struct ChatCompletionsAssistantMessage";
  static constexpr auto fields = std::make_tuple(
      req("role", &M::role), opt("content", &M::content), opt("tool_calls", &M::tool_calls),
      opt("refusal", &M::refusal), opt("reasoning_content", &M::reasoning_content),
      dflt("annotations", &M::annotations, Write::OmitEmpty), opt("audio", &M::audio));
};

struct ChatCompletionsChoice {
  uint32_t index = 0;
  ChatCompletionsAssistantMessage message;
  // When absent, it is written as an explicit null rather than left out.
  std::optional<ChatCompletionsFinishReason> finish_reason;
  // Held as raw JSON and passed through unread.
  std::optional<JsonValue> logprobs;
  static constexpr std::string_view expecting = "struct ChatCompletionsChoice";
  static constexpr auto fields = std::make_tuple(
      req("index", &ChatCompletionsChoice::index), req("message", &ChatCompletionsChoice::message),
      opt("finish_reason", &ChatCompletionsChoice::finish_reason, Write::Null),
      opt("logprobs", &ChatCompletionsChoice::logprobs));
};

// `object` and `service_tier` are held as any text.
struct ChatCompletionsOpenAiResponse {
  std::string id;
  std::string object;
  uint64_t created = 0;
  std::string model;
  // Required, but an empty list still reads; nothing checks that index values are unique or in
  // order.
  std::vector<ChatCompletionsChoice> choices;
  // Optional, so a response without usage leaves it unset instead of zeros.
  std::optional<ChatCompletionsUsage> usage;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  using R = ChatCompletionsOpenAiResponse;
  static constexpr std::string_view expecting = "struct ChatCompletionsOpenAiResponse";
  static constexpr auto fields = std::make_tuple(
      req("id", &R::id), req("object", &R::object), req("created", &R::created),
      req("model", &R::model), req("choices", &R::choices), opt("usage", &R::usage),
      opt("system_fingerprint", &R::system_fingerprint), opt("service_tier", &R::service_tier));
};

}  // namespace vantorel

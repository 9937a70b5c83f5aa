// The Open Responses request body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"
#include "open_responses/enums.h"
#include "open_responses/include.h"
#include "open_responses/items.h"
#include "open_responses/reasoning.h"
#include "open_responses/text_config.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"

namespace vantorel {

// Every key but model and input is optional and left out when none; the
// declared order fixes the array form and "with 27 elements".
struct OpenResponsesRequest {
  // model and input are the only entries declared with req; the other 25 use opt, so a body
  // carrying just these two keys reads.
  std::string model;
  OpenResponsesInput input;
  std::optional<std::string> instructions;
  std::optional<std::string> previous_response_id;
  std::optional<std::vector<Include>> include;
  std::optional<std::vector<OpenResponsesTool>> tools;
  std::optional<ToolChoice> tool_choice;
  std::optional<StringMap> metadata;
  std::optional<TextConfig> text;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<bool> parallel_tool_calls;
  // stream and stream_options are separate keys, and nothing here ties stream_options to stream
  // being true.
  std::optional<bool> stream;
  std::optional<StreamOptions> stream_options;
  std::optional<bool> background;
  // Both token and tool-call limits are unsigned 64-bit, so neither can hold a negative value.
  std::optional<uint64_t> max_output_tokens;
  std::optional<uint64_t> max_tool_calls;
  // Uses ReasoningConfig, whose summary is opt and left out when none, unlike the
  // ResponseReasoningConfig a response carries, which writes summary as null.
  std::optional<ReasoningConfig> reasoning;
  std::optional<std::string> safety_identifier;
  std::optional<std::string> prompt_cache_key;
  std::optional<std::string> prompt_cache_retention;  // free text
  std::optional<Truncation> truncation;
  std::optional<bool> store;
  std::optional<ServiceTier> service_tier;
  std::optional<uint64_t> top_logprobs;

  using R = OpenResponsesRequest;
  static constexpr std::string_view expecting = "struct OpenResponsesRequest";
  // Each entry pairs a wire key with a member, and the key text must match the wire name exactly,
  // e.g. "top_p" or "max_output_tokens"; the member order above and this order agree.
  static constexpr auto fields = std::make_tuple(
      req("model", &R::model), req("input", &R::input), opt("instructions", &R::instructions),
      opt("previous_response_id", &R::previous_response_id), opt("include", &R::include),
      opt("tools", &R::tools), opt("tool_choice", &R::tool_choice), opt("metadata", &R::metadata),
      opt("text", &R::text), opt("temperature", &R::temperature), opt("top_p", &R::top_p),
      opt("presence_penalty", &R::presence_penalty),
      opt("frequency_penalty", &R::frequency_penalty),
      opt("parallel_tool_calls", &R::parallel_tool_calls), opt("stream", &R::stream),
      opt("stream_options", &R::stream_options), opt("background", &R::background),
      opt("max_output_tokens", &R::max_output_tokens), opt("max_tool_calls", &R::max_tool_calls),
      opt("reasoning", &R::reasoning), opt("safety_identifier", &R::safety_identifier),
      opt("prompt_cache_key", &R::prompt_cache_key),
      opt("prompt_cache_retention", &R::prompt_cache_retention), opt("truncation", &R::truncation),
      opt("store", &R::store), opt("service_tier", &R::service_tier),
      opt("top_logprobs", &R::top_logprobs));
};

// Stops the build when an entry is added or removed without changing this count; adding one more
// opt entry would need 28 here.
static_assert(field_count<OpenResponsesRequest>() == 27);

}  // namespace vantorel

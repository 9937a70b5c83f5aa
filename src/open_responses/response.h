// The whole Open Responses response.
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
#include "open_responses/items.h"
#include "open_responses/reasoning.h"
#include "open_responses/text_config.h"
#include "open_responses/tool_choice.h"
#include "open_responses/tools.h"
#include "open_responses/usage.h"

namespace vantorel {

// Seven optional keys are written as null when none (clients read them
// unconditionally); the other optional keys are left out. The declared order
// fixes the array form and "with 31 elements". Inside stream events the record
// is read from buffered content through this same description.
struct OpenResponsesResponse {
  // The first six keys are req, so a snapshot inside any stream event must carry id, object,
  // created_at, status, model and output.
  std::string id;
  std::string object;  // free text, never compared with "response"
  // The 0 and Completed initializers matter only for a record built in code; a read record takes
  // both from required keys.
  uint64_t created_at = 0;
  ResponseStatus status = ResponseStatus::Completed;
  std::string model;
  std::vector<OutputItem> output;
  // completed_at has no Write::Null, so it is left out when none, unlike incomplete_details,
  // previous_response_id, instructions and error after it.
  std::optional<uint64_t> completed_at;
  std::optional<IncompleteDetails> incomplete_details;
  std::optional<std::string> previous_response_id;
  std::optional<std::string> instructions;
  std::optional<OpenResponsesError> error;
  std::optional<std::vector<OpenResponsesTool>> tools;
  std::optional<ToolChoice> tool_choice;
  std::optional<Truncation> truncation;
  std::optional<bool> parallel_tool_calls;
  std::optional<TextConfig> text;
  // top_p and temperature are written as null when none, while presence_penalty, frequency_penalty
  // and top_logprobs between them are left out.
  std::optional<double> top_p;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<uint64_t> top_logprobs;
  std::optional<double> temperature;
  // ResponseReasoningConfig always writes summary, as null when none, so an echoed reasoning
  // object keeps that key even when the request left it out.
  std::optional<ResponseReasoningConfig> reasoning;
  std::optional<Usage> usage;
  std::optional<uint64_t> max_output_tokens;
  std::optional<uint64_t> max_tool_calls;
  std::optional<bool> store;
  std::optional<bool> background;
  std::optional<ServiceTier> service_tier;
  std::optional<StringMap> metadata;
  std::optional<std::string> safety_identifier;
  // The request's include, stream, stream_options and prompt_cache_retention have no member here,
  // so they are never echoed in a response.
  std::optional<std::string> prompt_cache_key;

  using R = OpenResponsesResponse;
  static constexpr std::string_view expecting = "struct OpenResponsesResponse";
  static constexpr auto fields = std::make_tuple(
      req("id", &R::id), req("object", &R::object), req("created_at", &R::created_at),
      req("status", &R::status), req("model", &R::model), req("output", &R::output),
      opt("completed_at", &R::completed_at),
      opt("incomplete_details", &R::incomplete_details, Write::Null),
      opt("previous_response_id", &R::previous_response_id, Write::Null),
      opt("instructions", &R::instructions, Write::Null), opt("error", &R::error, Write::Null),
      opt("tools", &R::tools), opt("tool_choice", &R::tool_choice),
      opt("truncation", &R::truncation), opt("parallel_tool_calls", &R::parallel_tool_calls),
      opt("text", &R::text), opt("top_p", &R::top_p, Write::Null),
      opt("presence_penalty", &R::presence_penalty),
      opt("frequency_penalty", &R::frequency_penalty), opt("top_logprobs", &R::top_logprobs),
      opt("temperature", &R::temperature, Write::Null), opt("reasoning", &R::reasoning),
      opt("usage", &R::usage), opt("max_output_tokens", &R::max_output_tokens),
      opt("max_tool_calls", &R::max_tool_calls), opt("store", &R::store),
      opt("background", &R::background), opt("service_tier", &R::service_tier),
      opt("metadata", &R::metadata, Write::Null), opt("safety_identifier", &R::safety_identifier),
      opt("prompt_cache_key", &R::prompt_cache_key));
};

// Six req entries plus 25 opt ones, seven of them with Write::Null; any change to the tuple must
// move this count with it.
static_assert(field_count<OpenResponsesResponse>() == 31);

}  // namespace vantorel

/*
 * Converts a Chat Completions request into an Open Responses request, field by field, and collects
 * every loss or change in one WarningContext whose warnings are returned with the result.
 * Messages, metadata with user, reasoning and text settings each go through a helper. Tools are
 * converted before tool_choice because the tool choice conversion reads the converted tool list.
 * Sampling, streaming and caching fields are copied over unchanged. Fields with no Open Responses
 * counterpart are reported at the end, so the order in which fields are handled sets the order of
 * the warnings.
 */
#include "chat_completions/convert/request_into_open_responses.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "chat_completions/convert/mappings.h"
#include "chat_completions/convert/request_messages_into_open_responses.h"
#include "chat_completions/convert/request_tools_into_open_responses.h"

namespace vantorel {

namespace {

// Merges metadata and user into one string map. A non-object metadata gives one warning and
// contributes nothing, and each non-string value gives its own warning. Example: metadata
// {"a":1,"b":"x"} with no user gives {"b":"x"} and one warning.
std::optional<StringMap> chat_completions_metadata_into_open_responses(
    std::optional<JsonValue> metadata, std::optional<std::string> user, WarningContext& ctx) {
  StringMap map;
  if (metadata) {
    if (!metadata->is_object()) {
      ctx.warn("metadata", WarningAction::Dropped, "metadata must be an object");
    } else {
      // Entries come in ascending byte order of their keys.
      for (auto& [key, value] : metadata->as_object()) {
        if (value.is_string())
          map.insert_or_assign(std::move(key), std::move(value.as_string()));
        else
          ctx.warn("metadata", WarningAction::Dropped,
                   "non-string metadata value dropped (Open Responses metadata values must be "
                   "strings)");
      }
    }
  }
  // user is written last, so it overrides metadata.user; a warning is raised only when the two
  // values differ, not when they match.
  if (user) {
    auto it = map.find("user");
    if (it != map.end() && it->second != *user)
      ctx.warn("user", WarningAction::Changed,
               "user conflicts with metadata.user; user field takes precedence");
    map.insert_or_assign("user", std::move(*user));
  }
  // An empty map becomes none, so out.metadata stays unset rather than holding an empty map.
  if (map.empty()) return std::nullopt;
  return map;
}

// reasoning=false forces effort None even over reasoning_effort. reasoning=true is dropped with a
// warning and leaves reasoning_effort in place. A config's effort overrides reasoning_effort.
// Example: reasoning_effort=low with reasoning {effort: high} gives high plus one warning.
std::optional<ReasoningConfig> reasoning_into_open_responses(
    std::optional<ChatCompletionsReasoningEffort> reasoning_effort,
    std::optional<ChatCompletionsReasoning> reasoning, WarningContext& ctx) {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
  if (reasoning_effort) effort = setting_of_same_name<ReasoningEffort>(*reasoning_effort);
  if (reasoning) {
    if (auto* flag = std::get_if<bool>(&reasoning->value)) {
      if (*flag)
        ctx.warn("reasoning", WarningAction::Dropped,
                 "boolean reasoning is not representable in Open Responses request");
      else
        effort = ReasoningEffort::None;
    } else {
      auto& config = std::get<ChatCompletionsReasoningConfig>(reasoning->value);
      if (config.effort) {
        // The warning fires only when both efforts are set and differ; equal values pass silently.
        if (reasoning_effort && *reasoning_effort != *config.effort)
          ctx.warn("reasoning_effort", WarningAction::Changed,
                   "both reasoning.effort and reasoning_effort are set with different values; "
                   "reasoning.effort was used");
        effort = setting_of_same_name<ReasoningEffort>(*config.effort);
      }
      if (config.summary) summary = setting_of_same_name<ReasoningSummary>(*config.summary);
    }
  }
  // None is returned only when neither effort nor summary was resolved, so out.reasoning stays
  // unset.
  if (!effort && !summary) return std::nullopt;
  return ReasoningConfig{effort, summary};
}

// Each response_format variant maps onto the matching TextFormat variant, and json_schema fields
// are moved across one by one. The result is none only when both inputs are absent.
std::optional<TextConfig> text_into_open_responses(
    std::optional<ChatCompletionsResponseFormat> response_format,
    std::optional<ChatCompletionsVerbosity> verbosity) {
  if (!response_format && !verbosity) return std::nullopt;
  TextConfig text;
  if (response_format) {
    text.format = std::visit(
        overloaded{
            [](ChatCompletionsResponseFormatText&) { return TextFormat{TextFormat::Text{}}; },
            [](ChatCompletionsResponseFormatJsonObject&) {
              return TextFormat{TextFormat::JsonObject{}};
            },
            [](ChatCompletionsResponseFormatJsonSchema& f) {
              TextFormat::JsonSchema schema;
              schema.name = std::move(f.json_schema.name);
              schema.description = std::move(f.json_schema.description);
              schema.schema = std::move(f.json_schema.schema);
              schema.strict = f.json_schema.strict;
              return TextFormat{std::move(schema)};
            },
        },
        response_format->value);
  }
  if (verbosity) text.verbosity = setting_of_same_name<Verbosity>(*verbosity);
  return text;
}

}  // namespace

Converted<OpenResponsesRequest> chat_completions_request_into_open_responses(
    ChatCompletionsOpenAiRequest request) {
  WarningContext ctx;
  OpenResponsesRequest out;
  out.model = std::move(request.model);
  // Messages are converted first, so their warnings lead the list.
  out.input.value =
      chat_completions_messages_into_open_responses_input(std::move(request.messages), ctx);

  out.metadata = chat_completions_metadata_into_open_responses(std::move(request.metadata),
                                                               std::move(request.user), ctx);

  // When logprobs is absent it defaults to whether top_logprobs is set. Example: logprobs unset
  // with top_logprobs=3 requests logprobs, and logprobs=false with top_logprobs=3 is forced to
  // true with a warning.
  bool has_top_logprobs = request.top_logprobs.has_value();
  bool logprobs_requested = request.logprobs.value_or(has_top_logprobs);
  if (request.logprobs == false && has_top_logprobs) {
    ctx.warn("logprobs", WarningAction::Changed,
             "logprobs=false with top_logprobs set; normalized to include logprobs");
    logprobs_requested = true;
  }
  // Requested logprobs become a single include entry; otherwise include stays unset.
  if (logprobs_requested)
    out.include = std::vector<Include>{Include{KnownInclude::MessageOutputTextLogprobs}};

  // Tools must exist before tool_choice is converted, because that conversion is given out.tools.
  out.tools = chat_completions_tools_into_open_responses(
      std::move(request.tools), std::move(request.web_search_options), ctx);
  if (request.tool_choice)
    out.tool_choice = chat_completions_tool_choice_into_open_responses(
        std::move(*request.tool_choice), out.tools, ctx);

  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.frequency_penalty = request.frequency_penalty;
  out.presence_penalty = request.presence_penalty;
  out.stream = request.stream;
  out.parallel_tool_calls = request.parallel_tool_calls;
  if (request.stream_options)
    out.stream_options = StreamOptions{request.stream_options->include_obfuscation};

  // max_completion_tokens wins over max_tokens. Example: max_tokens=100 with
  // max_completion_tokens=200 gives 200 and one warning, while equal values give no warning.
  if (request.max_completion_tokens) {
    if (request.max_tokens && *request.max_tokens != *request.max_completion_tokens)
      ctx.warn("max_tokens", WarningAction::Changed,
               "both max_completion_tokens and max_tokens are set with different values; "
               "max_completion_tokens was used");
    out.max_output_tokens = request.max_completion_tokens;
  } else {
    out.max_output_tokens = request.max_tokens;
  }

  out.reasoning =
      reasoning_into_open_responses(request.reasoning_effort, std::move(request.reasoning), ctx);
  out.text = text_into_open_responses(std::move(request.response_format), request.verbosity);
  if (request.service_tier)
    out.service_tier = chat_completions_request_service_tier_into_open_responses(
        std::move(*request.service_tier), ctx, "service_tier");

  out.store = request.store;
  if (request.top_logprobs) out.top_logprobs = *request.top_logprobs;
  out.safety_identifier = std::move(request.safety_identifier);
  out.prompt_cache_key = std::move(request.prompt_cache_key);
  out.prompt_cache_retention = std::move(request.prompt_cache_retention);

  using R = ChatCompletionsOpenAiRequest;
  // These fields have no Open Responses counterpart and are handed to warn_dropped with one shared
  // reason.
  ctx.warn_dropped<&R::stop, &R::n, &R::seed, &R::logit_bias, &R::modalities, &R::audio,
                   &R::prediction, &R::cache_control>(request, "not supported in Open Responses");
  if (request.stream_options) {
    // The guard nests the include_usage warning under the stream_options path for as long as the
    // guard lives.
    WarningContext::PathGuard g(ctx, std::string(field_name<&R::stream_options>));
    ctx.warn_dropped<&ChatCompletionsStreamOptions::include_usage>(
        *request.stream_options,
        "not supported in Open Responses request (usage included by default)");
  }
  // take_warnings hands over the warnings gathered across every helper that shared ctx.
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel

/*
 * Builds a Chat Completions request from an Open Responses request. instructions become a leading
 * system message and input becomes the messages after it. Metadata, include with top_logprobs,
 * text, reasoning, stream options, tools and the plain sampling settings are then carried over one
 * by one. Anything without a counterpart is reported in one WarningContext, whose warnings are
 * returned with the request.
 */
#include "chat_completions/convert/request_from_open_responses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "chat_completions/convert/mappings.h"
#include "chat_completions/convert/request_messages_from_open_responses.h"
#include "chat_completions/convert/request_tools_from_open_responses.h"

namespace vantorel {

namespace {

// The "user" key is pulled out into the user field, and the rest becomes a JSON object. For
// example, {"tag":"x","user":"u1"} gives user "u1" and metadata {"tag":"x"}. When user was the
// only key, metadata stays unset.
void open_responses_metadata_into_chat_completions(std::optional<StringMap> metadata,
                                                   ChatCompletionsOpenAiRequest& out) {
  if (!metadata) return;
  if (auto node = metadata->extract("user")) out.user = std::move(node.mapped());
  if (metadata->empty()) return;
  // The map is already in ascending byte order, as a JSON object's members must be.
  JsonObject members;
  members.reserve(metadata->size());
  // Each node is extracted and moved, which empties the by-value map.
  while (!metadata->empty()) {
    auto node = metadata->extract(metadata->begin());
    members.emplace_back(std::move(node.key()), JsonValue(std::move(node.mapped())));
  }
  out.metadata = JsonValue(std::move(members));
}

void open_responses_include_into_chat_completions(std::optional<std::vector<Include>> include,
                                                  std::optional<uint64_t> top_logprobs,
                                                  ChatCompletionsOpenAiRequest& out,
                                                  WarningContext& ctx) {
  // requested becomes true only for message.output_text.logprobs, the one include value that maps
  // to anything.
  bool requested = false;
  if (include) {
    for (auto& value : *include) {
      if (const auto* known = value.known()) {
        if (*known == KnownInclude::MessageOutputTextLogprobs) {
          requested = true;
          continue;
        }
        // Any other known include value is dropped with this warning.
        ctx.warn("include", WarningAction::Dropped,
                 "include value 'reasoning.encrypted_content' is not supported in Chat "
                 "Completions request");
        continue;
      }
      ctx.warn(
          "include", WarningAction::Dropped,
          "include value '" + *value.other() + "' is not supported in Chat Completions request");
    }
  }
  // Without the logprobs include, logprobs stays unset and any top_logprobs is dropped.
  if (!requested) {
    if (top_logprobs)
      ctx.warn("top_logprobs", WarningAction::Dropped,
               "top_logprobs requires include=message.output_text.logprobs in Open Responses; "
               "dropped");
    return;
  }
  out.logprobs = true;
  if (!top_logprobs) return;
  // The target field is a uint8_t. For example, 300 is clamped to 255 with a Changed warning,
  // while 5 passes through unchanged.
  if (*top_logprobs > UINT8_MAX) {
    ctx.warn("top_logprobs", WarningAction::Changed,
             "top_logprobs exceeds Chat Completions type range and was clamped");
    out.top_logprobs = UINT8_MAX;
  } else {
    out.top_logprobs = static_cast<uint8_t>(*top_logprobs);
  }
}

void text_into_chat_completions(std::optional<TextConfig> text, ChatCompletionsOpenAiRequest& out,
                                WarningContext& ctx) {
  if (!text) return;
  if (text->verbosity)
    out.verbosity = setting_of_same_name<ChatCompletionsVerbosity>(*text->verbosity);
  if (text->format) {
    // Each format variant maps to its namesake. The JSON schema's name, description and schema are
    // moved across, and strict is copied.
    out.response_format = std::visit(
        overloaded{
            [](TextFormat::Text&) {
              return ChatCompletionsResponseFormat{ChatCompletionsResponseFormatText{}};
            },
            [](TextFormat::JsonObject&) {
              return ChatCompletionsResponseFormat{ChatCompletionsResponseFormatJsonObject{}};
            },
            [](TextFormat::JsonSchema& f) {
              return ChatCompletionsResponseFormat{
                  ChatCompletionsResponseFormatJsonSchema{ChatCompletionsJsonSchemaConfig{
                      std::move(f.name), std::move(f.description), std::move(f.schema), f.strict}}};
            },
        },
        text->format->value);
  }
  // A text config with neither format nor verbosity carries nothing, so it is warned about.
  if (!text->format && !text->verbosity)
    ctx.warn("text", WarningAction::Dropped, "empty text config");
}

// Chat Completions takes the effort alone, as reasoning_effort: OpenAI and Azure
// refuse a reasoning object, and no field carries a summary.
void reasoning_into_chat_completions(std::optional<ReasoningConfig> reasoning,
                                     ChatCompletionsOpenAiRequest& out, WarningContext& ctx) {
  if (!reasoning) return;
  if (reasoning->effort)
    out.reasoning_effort = setting_of_same_name<ChatCompletionsReasoningEffort>(*reasoning->effort);
  // The guard puts reasoning on the warning path, so the summary's drop warning is filed under it;
  // the path is restored when the function returns.
  WarningContext::PathGuard g(ctx, std::string(field_name<&OpenResponsesRequest::reasoning>));
  ctx.warn_dropped<&ReasoningConfig::summary>(*reasoning, kNotInChatCompletions);
}

}  // namespace

Converted<ChatCompletionsOpenAiRequest> chat_completions_request_from_open_responses(
    OpenResponsesRequest request) {
  WarningContext ctx;
  ChatCompletionsOpenAiRequest out;
  out.model = std::move(request.model);
  // The instructions come first, as a system message.
  if (request.instructions)
    out.messages.push_back(ChatCompletionsMessage{ChatCompletionsMessageSystem{
        ChatCompletionsContent{std::move(*request.instructions)}, std::nullopt}});
  // Input messages are appended after the system message, keeping instructions first.
  open_responses_input_into_chat_completions_messages(std::move(request.input), out.messages, ctx);

  open_responses_metadata_into_chat_completions(std::move(request.metadata), out);
  open_responses_include_into_chat_completions(std::move(request.include), request.top_logprobs,
                                               out, ctx);
  text_into_chat_completions(std::move(request.text), out, ctx);
  reasoning_into_chat_completions(request.reasoning, out, ctx);

  out.stream = request.stream;
  // Stream options are built when the caller gave any or when stream is true, and include_usage is
  // always set. For example, stream true with no stream_options still asks for usage, and
  // stream_options with stream false also yields options.
  if (request.stream_options || request.stream == true) {
    ChatCompletionsStreamOptions options;
    // A streaming request always asks for the usage chunk.
    options.include_usage = true;
    if (request.stream_options)
      options.include_obfuscation = request.stream_options->include_obfuscation;
    out.stream_options = options;
  }

  // This runs before the parallel_tool_calls line below, because that line reads out.tools.
  open_responses_tools_into_chat_completions(std::move(request.tools),
                                             std::move(request.tool_choice), out, ctx);

  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.presence_penalty = request.presence_penalty;
  out.frequency_penalty = request.frequency_penalty;
  // max_output_tokens maps to max_completion_tokens; the other settings above are copied under the
  // same names.
  out.max_completion_tokens = request.max_output_tokens;
  // Chat Completions refuses parallel_tool_calls without tools, where it means nothing.
  if (out.tools) out.parallel_tool_calls = request.parallel_tool_calls;
  out.store = request.store;
  out.safety_identifier = std::move(request.safety_identifier);
  out.prompt_cache_key = std::move(request.prompt_cache_key);
  out.prompt_cache_retention = std::move(request.prompt_cache_retention);
  // The closed Open Responses tier maps by name onto the known Chat Completions tier.
  if (request.service_tier)
    out.service_tier = ChatCompletionsServiceTier{
        setting_of_same_name<ChatCompletionsKnownServiceTier>(*request.service_tier)};

  using R = OpenResponsesRequest;
  // These four fields have no Chat Completions counterpart and are reported as dropped.
  ctx.warn_dropped<&R::previous_response_id, &R::max_tool_calls, &R::truncation, &R::background>(
      request, kNotInChatCompletions);
  return {std::move(out), ctx.take_warnings()};
}

}  // namespace vantorel

/*
 * Converts a non-streaming Chat Completions response into an Open Responses response, using only
 * its first choice. The entry point rejects an empty choice list, warns about the choices and
 * logprobs it ignores, and maps the finish reason to a status. It then builds the output items
 * from the choice's message and copies usage, the service tier and the header fields. Item ids
 * come from an ItemIdSeed built from the response id, keyed by item kind and position, so equal
 * input gives equal ids. Every lossy step reports to one WarningContext, and its warnings are
 * returned beside the converted value.
 */
#include "chat_completions/convert/response_into_open_responses.h"

#include <utility>
#include <variant>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/mappings.h"
#include "convert/error.h"
#include "convert/item_id.h"
#include "convert/tool_call_ids.h"
#include "de/read.h"

namespace vantorel {

namespace {

// Reads the url citation alternative with std::get, which throws std::bad_variant_access if the
// annotation holds any other alternative. The offsets are copied unchanged, so they keep indexing
// the same content text that the output_text part receives.
Annotation annotation_into_open_responses(ChatCompletionsAnnotation annotation) {
  auto& citation = std::get<ChatCompletionsAnnotationUrlCitation>(annotation.value).url_citation;
  return Annotation{Annotation::UrlCitation{std::move(citation.url), std::move(citation.title),
                                            citation.start_index, citation.end_index}};
}

// The item id hashes the call id the server gave; the call id is the one it gets.
OutputItem tool_call_into_open_responses(const ItemIdSeed& item_ids, uint64_t index,
                                         ChatCompletionsToolCall call, ItemStatus status,
                                         ToolCallIds& ids, std::string_view field,
                                         WarningContext& ctx) {
  return with_chat_completions_tool_call_parts(
      call,
      [&](ChatCompletionsToolKind kind, std::string& id, std::string& name, std::string& text) {
        // The item id is derived before `id` is moved into ids.call. Swapping these two lines
        // would hash a moved-from string.
        std::string item_id = chat_completions_tool_call_item_id(item_ids, kind, index, id);
        std::string call_id = ids.call(std::move(id), field, ctx);
        return chat_completions_tool_call_item(kind, std::move(item_id), std::move(call_id),
                                               std::move(name), std::move(text), status);
      });
}

}  // namespace

// Output order is reasoning, then message, then tool calls. Each item's index is output.size() at
// the moment it is added, so the ids shift when an earlier item is absent.
std::vector<OutputItem> chat_completions_message_into_open_responses_items(
    std::string_view seed, ChatCompletionsChoice choice, WarningContext& ctx) {
  ChatCompletionsAssistantMessage& message = choice.message;
  const ItemIdSeed ids(seed);
  std::vector<OutputItem> output;
  // What a filter stopped did not finish, as on the stream route.
  const ItemStatus status = choice.finish_reason == ChatCompletionsFinishReason::ContentFilter
                                ? ItemStatus::Incomplete
                                : ItemStatus::Completed;

  // Only a warning is recorded here; the message item below is given MessageRole::Assistant
  // whatever the incoming role was.
  if (message.role != "assistant")
    ctx.warn("choices[0].message.role", WarningAction::Changed,
             "non-assistant response role is not valid for Open Responses output and was "
             "coerced to assistant");

  // Reasoning leads the turn, as in the stream: a replayed turn needs it before the items it
  // led to. Every id follows its item's position.
  if (message.reasoning_content && !message.reasoning_content->empty()) {
    OutputItem::Reasoning item;
    // Index 0, because reasoning is always the first item when it is present.
    item.id = ids.id(ItemIdKind::Reasoning, 0, std::nullopt);
    item.summary.push_back(
        ContentPart{ContentPart::SummaryText{std::move(*message.reasoning_content)}});
    output.push_back(OutputItem{std::move(item)});
  }

  // An empty text beside tool calls says nothing, and the stream never opens a message for
  // it: an Anthropic client would send the empty text block back, and Anthropic refuses it.
  if (message.content && message.content->empty() && message.tool_calls &&
      !message.tool_calls->empty())
    message.content.reset();

  std::vector<ContentPart> parts;
  // An empty content string with no tool calls still yields a message holding one empty
  // output_text part, because only the tool-call case cleared it above.
  if (message.content) {
    ContentPart::OutputText text;
    text.text = std::move(*message.content);
    text.annotations.reserve(message.annotations.size());
    for (auto& annotation : message.annotations)
      text.annotations.push_back(annotation_into_open_responses(std::move(annotation)));
    parts.push_back(ContentPart{std::move(text)});
  } else if (!message.annotations.empty()) {
    ctx.warn("choices[0].message.annotations", WarningAction::Dropped,
             "annotations without message content are not representable in Open Responses "
             "response");
  }
  // The refusal goes into the same message item after the text part, so one message can carry
  // both.
  if (message.refusal)
    parts.push_back(ContentPart{ContentPart::Refusal{std::move(*message.refusal)}});

  if (!parts.empty()) {
    OutputItem::Message item;
    // The index is 0 without reasoning and 1 with it.
    item.id = ids.id(ItemIdKind::Message, output.size(), std::nullopt);
    item.role = MessageRole::Assistant;
    item.status = status;
    item.content = std::move(parts);
    output.push_back(OutputItem{std::move(item)});
  }

  if (message.tool_calls) {
    output.reserve(output.size() + message.tool_calls->size());
    // One ToolCallIds serves every call of this message, so all their call ids go through the same
    // instance in list order.
    ToolCallIds call_ids(kOpenResponsesOutputIds);
    for (size_t k = 0; k < message.tool_calls->size(); ++k) {
      const std::string field = indexed("choices[0].message.tool_calls", k) + ".id";
      // The index is taken before the push. For example, with reasoning, a message and two calls,
      // the calls get indices 2 and 3.
      output.push_back(tool_call_into_open_responses(
          ids, output.size(), std::move((*message.tool_calls)[k]), status, call_ids, field, ctx));
    }
  }

  if (message.audio)
    ctx.warn("choices[0].message.audio", WarningAction::Dropped,
             "audio output is not supported in Open Responses response");
  return output;
}

// Both details records are always set, holding zeros when Chat Completions omits them, so a reader
// never sees them missing.
Usage chat_completions_usage_into_open_responses(const ChatCompletionsUsage& usage) {
  Usage out;
  out.input_tokens = usage.prompt_tokens;
  out.output_tokens = usage.completion_tokens;
  out.total_tokens = usage.total_tokens;
  InputTokensDetails input_details;
  if (const auto& details = usage.prompt_tokens_details) {
    input_details.cached_tokens = details->cached_tokens.value_or(0);
    // A cache write count of 0 or absent leaves cache_write_tokens unset rather than recording 0.
    if (details->cache_write_tokens.value_or(0) != 0)
      input_details.cache_write_tokens = details->cache_write_tokens;
  }
  out.input_tokens_details = input_details;
  OutputTokensDetails output_details;
  if (const auto& details = usage.completion_tokens_details)
    output_details.reasoning_tokens = details->reasoning_tokens.value_or(0);
  out.output_tokens_details = output_details;
  return out;
}

void chat_completions_usage_warn_unsupported_details(const ChatCompletionsUsage& usage,
                                                     WarningContext& ctx, std::string_view prefix) {
  using Guard = WarningContext::PathGuard;
  using U = ChatCompletionsUsage;
  using D = ChatCompletionsCompletionTokensDetails;
  constexpr std::string_view kMessage = "not supported in Open Responses usage";
  // The guards nest path segments for as long as they live, so each dropped count is reported
  // under prefix, then its details field, then its own name.
  Guard usage_path(ctx, std::string(prefix));
  if (const auto& details = usage.prompt_tokens_details) {
    Guard g(ctx, std::string(field_name<&U::prompt_tokens_details>));
    ctx.warn_dropped<&ChatCompletionsPromptTokensDetails::audio_tokens>(*details, kMessage);
  }
  if (const auto& details = usage.completion_tokens_details) {
    Guard g(ctx, std::string(field_name<&U::completion_tokens_details>));
    ctx.warn_dropped<&D::audio_tokens, &D::accepted_prediction_tokens,
                     &D::rejected_prediction_tokens>(*details, kMessage);
  }
}

std::optional<ServiceTier> chat_completions_service_tier_into_open_responses(std::string tier,
                                                                             WarningContext& ctx) {
  // The response holds its tier as a text: typed as a request's tier reads, then
  // mapped like one.
  return chat_completions_request_service_tier_into_open_responses(
      ChatCompletionsServiceTier::of(std::move(tier)), ctx, "service_tier");
}

Converted<OpenResponsesResponse> chat_completions_response_into_open_responses(
    ChatCompletionsOpenAiResponse response) {
  // This is checked before any warning context exists; an empty list is the only input that fails.
  if (response.choices.empty())
    throw ConvertError::invalid_input("chat completions response has no choices");

  WarningContext ctx;
  ChatCompletionsChoice& choice = response.choices.front();
  chat_completions_warn_first_choice_only(ctx, response.choices.size(), choice.logprobs.has_value(),
                                          false);

  Converted<OpenResponsesResponse> out;
  OpenResponsesResponse& result = out.value;
  // Status and incomplete details both derive from the same finish reason, so they cannot
  // disagree.
  if (choice.finish_reason) {
    result.status =
        chat_completions_finish_reason_into_open_responses_status(*choice.finish_reason);
    result.incomplete_details =
        chat_completions_finish_reason_into_open_responses_incomplete(*choice.finish_reason);
  } else {
    ctx.warn("choices[0].finish_reason", WarningAction::Dropped,
             "missing in non-streaming Chat Completions response; emitted response as incomplete");
    // A missing finish reason is reported as incomplete with the reason "missing_finish_reason"
    // instead of being guessed as completed.
    result.status = ResponseStatus::Incomplete;
    result.incomplete_details = IncompleteDetails{"missing_finish_reason"};
  }

  // response.id serves as the id seed here, so this call must come before the id is moved out
  // further down.
  result.output =
      chat_completions_message_into_open_responses_items(response.id, std::move(choice), ctx);

  if (response.usage) {
    chat_completions_usage_warn_unsupported_details(*response.usage, ctx, "usage");
    result.usage = chat_completions_usage_into_open_responses(*response.usage);
  }
  // An unrecognised tier comes back as nullopt with a warning, which leaves result.service_tier
  // unset.
  if (response.service_tier)
    result.service_tier =
        chat_completions_service_tier_into_open_responses(std::move(*response.service_tier), ctx);

  // The id is moved only now, after the output items have been seeded from it.
  result.id = std::move(response.id);
  result.object = "response";
  result.created_at = response.created;
  result.model = std::move(response.model);
  ctx.warn_dropped<&ChatCompletionsOpenAiResponse::system_fingerprint>(
      response, "not supported in Open Responses");
  // The warnings are collected last so that those from every step above are included.
  out.warnings = ctx.take_warnings();
  return out;
}

}  // namespace vantorel

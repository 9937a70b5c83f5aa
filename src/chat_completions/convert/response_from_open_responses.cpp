/*
 * Converts a non-streaming Open Responses response into a Chat Completions response with a single
 * choice. The output items are walked in order into one FlatMessage: message texts are joined into
 * the content, with their annotation offsets moved to match the joined text; refusals and
 * reasoning parts are joined separately; function and custom calls are collected as tool calls.
 * The finish reason comes from the status, then identity fields, usage and service tier are
 * copied. Each field Chat Completions cannot carry is reported as a warning, and the warnings are
 * returned with the result.
 */
#include "chat_completions/convert/response_from_open_responses.h"

#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/choice_from_open_responses.h"
#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/mappings.h"
#include "convert/char_positions.h"

namespace vantorel {

namespace {

constexpr std::string_view kChatCompletionsResponse = "Chat Completions response";
constexpr std::string_view kNotInResponse = "not supported in Chat Completions response";

// A run by output position, as ids may repeat or be empty: (position, 0) for a
// message's content, (position, 1 + k) for the item's k-th part of its own.
using Run = std::pair<size_t, size_t>;

// The assistant message being gathered from the whole output list.
struct FlatMessage {
  // Joined output text from every message item; annotation offsets point into it.
  std::string content;
  // The characters of `content`, counted as it grows: offsets count characters.
  uint64_t content_chars = 0;
  std::string refusal;
  std::string reasoning;
  // Each text is tagged with its Run, so texts from different runs stay apart in the joined text.
  ChatCompletionsJoinedText<Run> content_join;
  ChatCompletionsJoinedText<Run> refusal_join;
  ChatCompletionsJoinedText<Run> reasoning_join;
  std::vector<ChatCompletionsAnnotation> annotations;
  std::vector<ChatCompletionsToolCall> tool_calls;
};

// Appends the part's text to the content and moves its annotations by the characters before it.
void open_responses_output_text_into_chat_completions(ContentPart::OutputText part, Run run,
                                                      FlatMessage& msg, WarningContext& ctx) {
  if (!part.logprobs.empty())
    ctx.warn("logprobs", WarningAction::Dropped,
             "output_text.logprobs is not supported in Chat Completions response");
  // Offsets of this part's annotations count the characters before its text in the
  // joined text; a separating line feed is one.
  const size_t before = msg.content.size();
  // `base` is the characters already in the content plus the bytes append added before part.text.
  // For example, with 5 characters already there and one separating line feed, base is 6, and an
  // annotation at 0–3 becomes 6–9.
  const uint64_t base =
      msg.content_chars + (msg.content_join.append(msg.content, part.text, run) - before);
  // Counts characters, not bytes, so multi-byte text keeps offsets in characters.
  msg.content_chars = base + char_count(part.text);
  for (size_t k = 0; k < part.annotations.size(); ++k) {
    auto& citation = std::get<Annotation::UrlCitation>(part.annotations[k].value);
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // Checked before adding, so start_index + base cannot wrap; such an annotation is dropped with
    // a warning.
    if (citation.start_index > kMax - base || citation.end_index > kMax - base) {
      ctx.warn(indexed("annotations", k), WarningAction::Dropped,
               "annotation offset overflow after flattening");
      continue;
    }
    msg.annotations.push_back(ChatCompletionsAnnotation{ChatCompletionsAnnotationUrlCitation{
        ChatCompletionsUrlCitation{std::move(citation.url), std::move(citation.title),
                                   citation.start_index + base, citation.end_index + base}}});
  }
}

// Part `index` of the message at `position`: its texts are the message's run,
// each refusal a run of its own.
void assistant_part_into_chat_completions(ContentPart part, size_t position, size_t index,
                                          FlatMessage& msg, WarningContext& ctx) {
  // A part the choice cannot carry is dropped, with a warning from that check, before anything is
  // appended.
  if (chat_completions_choice_drops_part(part, kChatCompletionsResponse, ctx)) return;
  // Texts share the run (position, 0), so the texts of one message are joined as one run, while
  // refusal j gets the run (position, 1 + j).
  if (auto* text = std::get_if<ContentPart::OutputText>(&part.value))
    open_responses_output_text_into_chat_completions(std::move(*text), Run{position, 0}, msg, ctx);
  else
    msg.refusal_join.append(msg.refusal, std::get<ContentPart::Refusal>(part.value).refusal,
                            Run{position, 1 + index});
}

// One summary or content part of a reasoning item: each is a run of its own.
void open_responses_message_part_into_chat_completions(ContentPart part, Run run, FlatMessage& msg,
                                                       WarningContext& ctx) {
  std::visit(
      [&](auto& p) {
        using T = std::remove_cvref_t<decltype(p)>;
        // Summary and reasoning text both feed the reasoning field.
        if constexpr (std::is_same_v<T, ContentPart::SummaryText> ||
                      std::is_same_v<T, ContentPart::ReasoningText>) {
          msg.reasoning_join.append(msg.reasoning, p.text, run);
        } else if constexpr (std::is_same_v<T, ContentPart::OutputText>) {
          open_responses_output_text_into_chat_completions(std::move(p), run, msg, ctx);
        } else if constexpr (std::is_same_v<T, ContentPart::Refusal>) {
          msg.refusal_join.append(msg.refusal, p.refusal, run);
        } else if constexpr (std::is_same_v<T, ContentPart::Text>) {
          ctx.warn("content_part", WarningAction::Dropped,
                   "reasoning part is not representable in Chat Completions response");
        } else {
          ctx.warn("content_part", WarningAction::Dropped, "input-type content in reasoning");
        }
      },
      part.value);
}

// The parts of list `list` of the reasoning item at `position`, the item's parts
// from `first` on.
void reasoning_parts_into_chat_completions(std::vector<ContentPart>& parts, std::string_view list,
                                           size_t position, size_t first, FlatMessage& msg,
                                           WarningContext& ctx) {
  // Run numbers start at 1 + first, so summary parts and content parts of one item never share a
  // run.
  for (size_t j = 0; j < parts.size(); ++j) {
    WarningContext::PathGuard part_path(ctx, indexed(list, j));
    open_responses_message_part_into_chat_completions(std::move(parts[j]),
                                                      Run{position, 1 + first + j}, msg, ctx);
  }
}

void warn_item_id_and_status(WarningContext& ctx) {
  ctx.warn("id", WarningAction::Dropped, std::string(kNotInResponse));
  ctx.warn("status", WarningAction::Dropped, std::string(kNotInResponse));
}

void output_item_into_chat_completions(OutputItem item, size_t position, FlatMessage& msg,
                                       WarningContext& ctx) {
  // Items the choice drops are reported there; the rest are handled by kind below.
  if (chat_completions_choice_drops_item(item, kChatCompletionsResponse, "type", ctx)) return;
  std::visit(
      [&](auto& it) {
        using T = std::remove_cvref_t<decltype(it)>;
        if constexpr (std::is_same_v<T, OutputItem::Message>) {
          warn_item_id_and_status(ctx);
          for (size_t j = 0; j < it.content.size(); ++j) {
            WarningContext::PathGuard part_path(ctx, indexed("content", j));
            assistant_part_into_chat_completions(std::move(it.content[j]), position, j, msg, ctx);
          }
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCall>) {
          msg.tool_calls.push_back(
              chat_completions_tool_call(ChatCompletionsToolKind::Function, std::move(it.call_id),
                                         std::move(it.name), std::move(it.arguments)));
          warn_item_id_and_status(ctx);
        } else if constexpr (std::is_same_v<T, OutputItem::CustomToolCall>) {
          msg.tool_calls.push_back(
              chat_completions_tool_call(ChatCompletionsToolKind::Custom, std::move(it.call_id),
                                         std::move(it.name), std::move(it.input)));
          warn_item_id_and_status(ctx);
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          ctx.warn("id", WarningAction::Dropped, std::string(kNotInResponse));
          if (it.encrypted_content)
            ctx.warn("encrypted_content", WarningAction::Dropped, std::string(kNotInResponse));
          // Summary parts take runs from 1 up; content parts follow them. With 2 summary parts,
          // content part 0 has run (position, 3).
          reasoning_parts_into_chat_completions(it.summary, "summary", position, 0, msg, ctx);
          if (it.content)
            reasoning_parts_into_chat_completions(*it.content, "content", position,
                                                  it.summary.size(), msg, ctx);
        }
        // The choice drops every other kind.
      },
      item.value);
}

std::optional<ChatCompletionsFinishReason> finish_reason_of(const OpenResponsesResponse& response,
                                                            WarningContext& ctx) {
  // No reason means the status is not terminal, and the finish reason is then left absent.
  auto reason = open_responses_status_into_chat_completions_finish_reason(response, false);
  if (!reason)
    ctx.warn("status", WarningAction::Dropped,
             "non-terminal Open Responses status in non-streaming response; finish_reason "
             "omitted");
  return reason;
}

}  // namespace

// The token counts and details are copied field for field; a missing details object stays missing.
ChatCompletionsUsage open_responses_usage_into_chat_completions(const Usage& usage) {
  ChatCompletionsUsage out;
  out.prompt_tokens = usage.input_tokens;
  out.completion_tokens = usage.output_tokens;
  out.total_tokens = usage.total_tokens;
  if (usage.input_tokens_details) {
    ChatCompletionsPromptTokensDetails details;
    details.cached_tokens = usage.input_tokens_details->cached_tokens;
    details.cache_write_tokens = usage.input_tokens_details->cache_write_tokens;
    out.prompt_tokens_details = details;
  }
  if (usage.output_tokens_details) {
    ChatCompletionsCompletionTokensDetails details;
    details.reasoning_tokens = usage.output_tokens_details->reasoning_tokens;
    out.completion_tokens_details = details;
  }
  return out;
}

std::string_view open_responses_service_tier_into_chat_completions(ServiceTier tier) {
  return setting_name(tier);
}

// The index `i` of each item is its Run position, so ids that repeat or are empty do not affect
// the joining.
ChatCompletionsAssistantMessage open_responses_output_into_chat_completions_message(
    std::vector<OutputItem> output, WarningContext& ctx) {
  FlatMessage flat;
  for (size_t i = 0; i < output.size(); ++i) {
    WarningContext::PathGuard item_path(ctx, indexed("output", i));
    output_item_into_chat_completions(std::move(output[i]), i, flat, ctx);
  }
  ChatCompletionsAssistantMessage message;
  message.role = "assistant";
  // Empty texts and an empty tool-call list are left absent. Annotations are always set, even when
  // empty.
  if (!flat.content.empty()) message.content = std::move(flat.content);
  if (!flat.refusal.empty()) message.refusal = std::move(flat.refusal);
  if (!flat.reasoning.empty()) message.reasoning_content = std::move(flat.reasoning);
  if (!flat.tool_calls.empty()) message.tool_calls = std::move(flat.tool_calls);
  message.annotations = std::move(flat.annotations);
  return message;
}

Converted<ChatCompletionsOpenAiResponse> chat_completions_response_from_open_responses(
    OpenResponsesResponse response) {
  WarningContext ctx;
  // Taken before the output is moved out of `response`.
  const auto finish_reason = finish_reason_of(response, ctx);

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.message =
      open_responses_output_into_chat_completions_message(std::move(response.output), ctx);
  choice.finish_reason = finish_reason;

  Converted<ChatCompletionsOpenAiResponse> out;
  ChatCompletionsOpenAiResponse& cc = out.value;
  cc.id = std::move(response.id);
  cc.object = "chat.completion";
  cc.created = response.created_at;
  cc.model = std::move(response.model);
  cc.choices.push_back(std::move(choice));
  if (response.usage) cc.usage = open_responses_usage_into_chat_completions(*response.usage);
  if (response.service_tier)
    cc.service_tier =
        std::string(open_responses_service_tier_into_chat_completions(*response.service_tier));

  // The object is not checked before conversion; a value other than "response" is only reported.
  if (response.object != "response")
    ctx.warn("object", WarningAction::Changed,
             "unexpected value '" + response.object + "', expected 'response'");
  using R = OpenResponsesResponse;
  ctx.warn_dropped<&R::completed_at, &R::incomplete_details, &R::previous_response_id,
                   &R::instructions>(response, kNotInChatCompletions);
  if (response.error) {
    // For a failed response with code content_filter, the code is not reported as dropped; the
    // message is reported whenever there is an error.
    const bool filtered =
        response.status == ResponseStatus::Failed && response.error->code == "content_filter";
    if (!filtered) ctx.warn("error.code", WarningAction::Dropped, std::string(kNotInResponse));
    ctx.warn("error.message", WarningAction::Dropped, std::string(kNotInResponse));
  }
  ctx.warn_dropped<&R::tools, &R::tool_choice, &R::truncation, &R::parallel_tool_calls, &R::text,
                   &R::top_p, &R::presence_penalty, &R::frequency_penalty, &R::top_logprobs,
                   &R::temperature, &R::reasoning, &R::max_output_tokens, &R::max_tool_calls,
                   &R::store, &R::background, &R::metadata, &R::safety_identifier,
                   &R::prompt_cache_key>(response, kNotInChatCompletions);
  // Every warning gathered above is handed over with the result.
  out.warnings = ctx.take_warnings();
  return out;
}

}  // namespace vantorel

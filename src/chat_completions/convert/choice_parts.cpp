/*
 * Shared conversion pieces between Chat Completions and Open Responses: finish reasons map to a
 * response status and incomplete details and back, tool calls of function or custom kind become
 * Chat Completions calls, Open Responses output items and ids from an ItemIdSeed, and stream
 * chunks and deltas are built from a common header. Each function stands alone and keeps no state;
 * a chunk copies its header, and tool-call deltas are tied to one call only by their index.
 */
#include "chat_completions/convert/choice_parts.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace vantorel {

namespace {

// Matches function and custom tool calls, the kinds that make a completed response finish with
// ToolCalls.
bool is_tool_call(const OutputItem& item) {
  return std::holds_alternative<OutputItem::FunctionCall>(item.value) ||
         std::holds_alternative<OutputItem::CustomToolCall>(item.value);
}

ChatCompletionsStreamDelta tool_call_delta(ChatCompletionsStreamToolCall call) {
  ChatCompletionsStreamDelta delta;
  // tool_calls is optional; emplacing makes it present so the delta carries a one-element list.
  delta.tool_calls.emplace();
  delta.tool_calls->push_back(std::move(call));
  return delta;
}

// A call delta whose payload of the call's kind holds `name` and `text`.
ChatCompletionsStreamToolCall tool_call_payload(ChatCompletionsToolKind kind, uint32_t index,
                                                std::optional<std::string> name,
                                                std::optional<std::string> text) {
  ChatCompletionsStreamToolCall call;
  call.index = index;
  // Only one payload is set: custom for Custom, function for every other kind.
  if (kind == ChatCompletionsToolKind::Custom)
    call.custom = ChatCompletionsStreamCustomDelta{std::move(name), std::move(text)};
  else
    call.function = ChatCompletionsStreamFunctionDelta{std::move(name), std::move(text)};
  return call;
}

}  // namespace

ResponseStatus chat_completions_finish_reason_into_open_responses_status(
    ChatCompletionsFinishReason reason) {
  // Stop and ToolCalls both give a completed response; Length and ContentFilter an incomplete one;
  // Error a failed one.
  switch (reason) {
    case ChatCompletionsFinishReason::Stop:
    case ChatCompletionsFinishReason::ToolCalls:
      return ResponseStatus::Completed;
    case ChatCompletionsFinishReason::Length:
    case ChatCompletionsFinishReason::ContentFilter:
      return ResponseStatus::Incomplete;
    case ChatCompletionsFinishReason::Error:
      return ResponseStatus::Failed;
  }
  // Reached only by a value outside the listed enumerators, which maps to Completed.
  return ResponseStatus::Completed;
}

std::optional<IncompleteDetails> chat_completions_finish_reason_into_open_responses_incomplete(
    ChatCompletionsFinishReason reason) {
  // Only the two Incomplete reasons get details; Stop, ToolCalls and Error get none.
  switch (reason) {
    case ChatCompletionsFinishReason::Length:
      return IncompleteDetails{"max_output_tokens"};
    case ChatCompletionsFinishReason::ContentFilter:
      return IncompleteDetails{"content_filter"};
    default:
      return std::nullopt;
  }
}

std::optional<ChatCompletionsFinishReason>
open_responses_status_into_chat_completions_finish_reason(const OpenResponsesResponse& response,
                                                          bool tool_call_seen) {
  // Returns nullopt while the response is InProgress or Queued, so no finish reason is given yet.
  switch (response.status) {
    case ResponseStatus::Completed:
      // tool_call_seen lets a caller report ToolCalls from calls it has already seen, even when
      // response.output holds none.
      if (tool_call_seen ||
          std::any_of(response.output.begin(), response.output.end(), is_tool_call))
        return ChatCompletionsFinishReason::ToolCalls;
      return ChatCompletionsFinishReason::Stop;
    case ResponseStatus::Failed:
      // error is optional; only a present error with code "content_filter" turns a failure into
      // ContentFilter.
      if (response.error && response.error->code == "content_filter")
        return ChatCompletionsFinishReason::ContentFilter;
      return ChatCompletionsFinishReason::Error;
    case ResponseStatus::Incomplete: {
      // Missing details read as an empty reason, which falls to Length; so does
      // "max_output_tokens", the reason written above for Length.
      const std::string_view reason =
          response.incomplete_details ? response.incomplete_details->reason : std::string_view();
      if (reason == "content_filter") return ChatCompletionsFinishReason::ContentFilter;
      // A stop sequence ended the answer where the client asked: it was not cut.
      if (reason == "stop_sequence") return ChatCompletionsFinishReason::Stop;
      return ChatCompletionsFinishReason::Length;
    }
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      break;
  }
  return std::nullopt;
}

ChatCompletionsToolCall chat_completions_tool_call(ChatCompletionsToolKind kind, std::string id,
                                                   std::string name, std::string text) {
  // Kind picks the call record; name and text fill its data in that order.
  if (kind == ChatCompletionsToolKind::Custom)
    return ChatCompletionsToolCall{ChatCompletionsToolCallCustom{
        std::move(id), ChatCompletionsCustomCallData{std::move(name), std::move(text)}}};
  return ChatCompletionsToolCall{ChatCompletionsToolCallFunction{
      std::move(id), ChatCompletionsFunctionCallData{std::move(name), std::move(text)}}};
}

std::string chat_completions_tool_call_item_id(const ItemIdSeed& seed, ChatCompletionsToolKind kind,
                                               uint64_t output_index, std::string_view call_id) {
  // Kind picks the id kind, and a non-empty call_id is passed as extra; an empty one passes
  // nullopt, so seed.id gets no extra at all.
  const ItemIdKind id_kind = kind == ChatCompletionsToolKind::Custom ? ItemIdKind::CustomToolCall
                                                                     : ItemIdKind::FunctionCall;
  std::optional<std::string_view> extra;
  if (!call_id.empty()) extra = call_id;
  return seed.id(id_kind, output_index, extra);
}

OutputItem chat_completions_tool_call_item(ChatCompletionsToolKind kind, std::string item_id,
                                           std::string call_id, std::string name, std::string text,
                                           ItemStatus status) {
  // text becomes input for a custom call and arguments for a function call; status is set as
  // given.
  if (kind == ChatCompletionsToolKind::Custom)
    return OutputItem{OutputItem::CustomToolCall{.id = std::move(item_id),
                                                 .call_id = std::move(call_id),
                                                 .name = std::move(name),
                                                 .input = std::move(text),
                                                 .status = status}};
  return OutputItem{OutputItem::FunctionCall{.id = std::move(item_id),
                                             .call_id = std::move(call_id),
                                             .name = std::move(name),
                                             .arguments = std::move(text),
                                             .status = status}};
}

// Copies the header's fields into a chunk with object "chat.completion.chunk" and no choices, so
// every chunk from one header matches in id, created and model.
ChatCompletionsStreamChunk chat_completions_chunk(const ChatCompletionsChunkHeader& header) {
  ChatCompletionsStreamChunk chunk;
  chunk.id = header.id;
  chunk.object = "chat.completion.chunk";
  chunk.created = header.created;
  chunk.model = header.model;
  chunk.system_fingerprint = header.system_fingerprint;
  chunk.service_tier = header.service_tier;
  return chunk;
}

ChatCompletionsStreamChunk chat_completions_delta_chunk(
    const ChatCompletionsChunkHeader& header, uint32_t choice_index,
    ChatCompletionsStreamDelta delta, std::optional<ChatCompletionsFinishReason> finish_reason) {
  // Always exactly one choice, at choice_index, with the given delta and optional finish reason.
  ChatCompletionsStreamChunk chunk = chat_completions_chunk(header);
  chunk.choices.resize(1);
  chunk.choices[0].index = choice_index;
  chunk.choices[0].delta = std::move(delta);
  chunk.choices[0].finish_reason = finish_reason;
  return chunk;
}

// field picks which optional text member of the delta receives text; every other member stays
// empty.
ChatCompletionsStreamDelta chat_completions_text_delta(
    std::optional<std::string> ChatCompletionsStreamDelta::*field, std::string text) {
  ChatCompletionsStreamDelta delta;
  delta.*field = std::move(text);
  return delta;
}

// Besides name and text this delta carries the id and the type string, "custom" or "function" by
// kind.
ChatCompletionsStreamDelta chat_completions_tool_call_head_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index,
                                                                 std::optional<std::string> id,
                                                                 std::optional<std::string> name,
                                                                 std::optional<std::string> text) {
  ChatCompletionsStreamToolCall call =
      tool_call_payload(kind, index, std::move(name), std::move(text));
  call.id = std::move(id);
  call.type = kind == ChatCompletionsToolKind::Custom ? "custom" : "function";
  return tool_call_delta(std::move(call));
}

// Text only, with no name, id or type; the index names the call it belongs to.
ChatCompletionsStreamDelta chat_completions_tool_call_text_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index, std::string text) {
  return tool_call_delta(tool_call_payload(kind, index, std::nullopt, std::move(text)));
}

// Name only, with no text, for the call at index.
ChatCompletionsStreamDelta chat_completions_tool_call_name_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index, std::string name) {
  return tool_call_delta(tool_call_payload(kind, index, std::move(name), std::nullopt));
}

void chat_completions_warn_first_choice_only(WarningContext& ctx, size_t choice_count,
                                             bool has_logprobs, bool stream) {
  // The two warnings are independent: either, both or neither may be raised, worded for a stream
  // or a whole response.
  if (choice_count > 1)
    ctx.warn("choices", WarningAction::Dropped,
             stream ? "multiple stream choices are not representable in Open Responses stream; "
                      "only the first choice was used"
                    : "multiple choices are not representable in Open Responses response; only "
                      "the first choice was used");
  if (has_logprobs)
    ctx.warn("choices[0].logprobs", WarningAction::Dropped,
             stream ? "choice-level logprobs are not supported in Open Responses stream"
                    : "choice-level logprobs are not supported in Open Responses response");
}

std::string chat_completions_extra_choices_message(std::string_view holder, size_t choice_count,
                                                   std::string_view verb) {
  // Example: holder "Chat Completions response", choice_count 3, verb "used" gives "Chat
  // Completions response has 3 choices; only the first is used, rest dropped".
  std::string message(holder);
  message += " has ";
  message += std::to_string(choice_count);
  message += " choices; only the first is ";
  message += verb;
  message += ", rest dropped";
  return message;
}

}  // namespace vantorel

/*
 * Folds a Chat Completions chunk stream into one whole response. push is called once per chunk, in
 * stream order. It keeps the first chunk's header and the last usage it saw, appends each text
 * delta to its own buffer, and feeds tool-call fragments to tool_calls_, which gathers them by
 * index. finalize then builds a single choice at index 0 from that state and moves the state out
 * as it goes. The extra-choices and logprobs warnings are each raised at most once per stream.
 */
#include "chat_completions/convert/collector.h"

#include <string_view>
#include <utility>

namespace vantorel {

namespace {

// An absent field leaves the buffer as it is, so a delta without that text adds nothing.
void append_if(std::string& buffer, const std::optional<std::string>& text) {
  if (text) buffer += *text;
}

// An empty buffer means no chunk carried any of that text, so the field is left out rather than
// sent as "".
std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// One finished tool call per accumulator, in ascending index; gaps close up.
std::vector<ChatCompletionsToolCall> tool_calls_in_index_order(
    std::map<uint32_t, ChatCompletionsToolCallAccum> tool_calls) {
  // The map iterates in ascending key order, so calls at indices 0, 2 and 5 become elements 0, 1
  // and 2.
  std::vector<ChatCompletionsToolCall> out;
  out.reserve(tool_calls.size());
  for (auto& [index, call] : tool_calls)
    out.push_back(chat_completions_tool_call(call.kind_or_function(), std::move(call.call_id),
                                             std::move(call.name), std::move(call.text)));
  return out;
}

}  // namespace

void ChatCompletionsResponseCollector::push(ChatCompletionsStreamChunk chunk) {
  // Only the first chunk's header is kept; id, model and the rest on later chunks are ignored.
  // object is set to "chat.completion" whatever the chunk says.
  if (!id_) {
    id_ = std::move(chunk.id);
    object_ = "chat.completion";
    created_ = chunk.created;
    model_ = std::move(chunk.model);
    system_fingerprint_ = std::move(chunk.system_fingerprint);
    service_tier_ = std::move(chunk.service_tier);
  }
  // This is checked before the empty-choices return, so a trailing usage-only chunk still counts.
  // A later usage replaces an earlier one.
  if (chunk.usage) usage_ = std::move(chunk.usage);
  if (chunk.choices.empty()) return;

  // The flag limits this to one warning per stream, however many chunks carry extra choices.
  if (chunk.choices.size() > 1 && !choices_warned_) {
    choices_warned_ = true;
    warnings_.warn(
        "choices", WarningAction::Changed,
        chat_completions_extra_choices_message("stream chunk", chunk.choices.size(), "collected"));
  }
  // The check above guarantees at least one choice here. Any choice after the front one is never
  // read.
  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs && !logprobs_warned_) {
    logprobs_warned_ = true;
    warnings_.warn("logprobs", WarningAction::Dropped,
                   "per-token logprobs dropped; not collected into the response");
  }
  ChatCompletionsStreamDelta& delta = choice.delta;
  // The first role seen wins; roles repeated on later deltas are ignored.
  if (delta.role && !role_) role_ = std::move(delta.role);
  tool_calls_.chunk_text(delta);
  append_if(content_, delta.content);
  append_if(reasoning_content_, delta.reasoning_content);
  append_if(refusal_, delta.refusal);
  if (delta.tool_calls)
    for (size_t i = 0; i < delta.tool_calls->size(); ++i)
      tool_calls_.apply((*delta.tool_calls)[i], i, warnings_);
  // The last finish_reason wins. finish_seen_ is what end_seen() reports.
  if (choice.finish_reason) {
    finish_reason_ = choice.finish_reason;
    finish_seen_ = true;
    tool_calls_.finish_reason();
  }
}

Converted<ChatCompletionsOpenAiResponse> ChatCompletionsResponseCollector::finalize() {
  ChatCompletionsAssistantMessage message;
  // Falls back to "assistant" when no delta named a role.
  message.role = std::move(role_).value_or("assistant");
  message.content = unless_empty(std::move(content_));
  message.refusal = unless_empty(std::move(refusal_));
  message.reasoning_content = unless_empty(std::move(reasoning_content_));
  // With no gathered calls, tool_calls stays unset instead of becoming an empty list.
  std::map<uint32_t, ChatCompletionsToolCallAccum> calls = tool_calls_.take();
  if (!calls.empty()) message.tool_calls = tool_calls_in_index_order(std::move(calls));

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.message = std::move(message);
  choice.finish_reason = finish_reason_;

  ChatCompletionsOpenAiResponse response;
  // These fallbacks apply only when no chunk was pushed: an empty id, created 0 and an empty
  // model.
  response.id = std::move(id_).value_or("");
  response.object = std::move(object_).value_or("chat.completion");
  response.created = created_.value_or(0);
  response.model = std::move(model_).value_or("");
  response.choices.push_back(std::move(choice));
  response.usage = std::move(usage_);
  response.system_fingerprint = std::move(system_fingerprint_);
  response.service_tier = std::move(service_tier_);

  return {std::move(response), warnings_.take_warnings()};
}

}  // namespace vantorel

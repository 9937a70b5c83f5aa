#include "chat_completions/convert/collector.h"

#include <string_view>
#include <utility>

namespace vantorel {

namespace {

using Accum = ChatCompletionsToolCallAccum;

void append_if(std::string& buffer, const std::optional<std::string>& text) {
  if (text) buffer += *text;
}

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// One finished tool call per accumulator, in ascending index; gaps close up.
std::vector<ChatCompletionsToolCall> tool_calls_in_index_order(
    std::map<uint32_t, ChatCompletionsToolCallAccum> tool_calls) {
  std::vector<ChatCompletionsToolCall> out;
  out.reserve(tool_calls.size());
  for (auto& [index, accum] : tool_calls)
    out.push_back(chat_completions_tool_call(accum.kind, std::move(accum.id), std::move(accum.name),
                                             std::move(accum.arguments)));
  return out;
}

}  // namespace

void ChatCompletionsResponseCollector::record(std::string field, WarningAction action,
                                              std::string message) {
  warnings_.push_back({std::move(field), action, std::move(message)});
}

void ChatCompletionsResponseCollector::apply_tool_call_delta(ChatCompletionsStreamToolCall& delta) {
  auto found = tool_calls_.find(delta.index);
  if (found != tool_calls_.end()) {
    // Names and argument text continue an entry, as a name may come in pieces;
    // ids and the other kind's payload of later deltas are ignored.
    Accum& accum = found->second;
    if (accum.kind == Accum::Kind::Function) {
      if (delta.function) {
        append_if(accum.name, delta.function->name);
        append_if(accum.arguments, delta.function->arguments);
      }
    } else if (delta.custom) {
      append_if(accum.name, delta.custom->name);
      append_if(accum.arguments, delta.custom->input);
    }
    return;
  }
  if (!delta.id) {
    record("tool_calls", WarningAction::Dropped,
           "tool_call delta at index " + std::to_string(delta.index) +
               " has no id and no existing entry, dropped");
    return;
  }
  const std::string_view type = delta.type ? std::string_view(*delta.type) : "function";
  Accum accum;
  accum.id = std::move(*delta.id);
  if (type == "function") {
    accum.kind = Accum::Kind::Function;
    if (delta.function) {
      accum.name = std::move(delta.function->name).value_or("");
      accum.arguments = std::move(delta.function->arguments).value_or("");
    }
  } else if (type == "custom") {
    accum.kind = Accum::Kind::Custom;
    if (delta.custom) {
      accum.name = std::move(delta.custom->name).value_or("");
      accum.arguments = std::move(delta.custom->input).value_or("");
    }
  } else {
    record("tool_calls", WarningAction::Dropped,
           "unknown tool_call type '" + std::string(type) + "' at index " +
               std::to_string(delta.index) + ", dropped");
    return;
  }
  tool_calls_.emplace(delta.index, std::move(accum));
}

void ChatCompletionsResponseCollector::push(ChatCompletionsStreamChunk chunk) {
  if (!id_) {
    id_ = std::move(chunk.id);
    object_ = "chat.completion";
    created_ = chunk.created;
    model_ = std::move(chunk.model);
    system_fingerprint_ = std::move(chunk.system_fingerprint);
    service_tier_ = std::move(chunk.service_tier);
  }
  if (chunk.usage) usage_ = std::move(chunk.usage);
  if (chunk.choices.empty()) return;

  if (chunk.choices.size() > 1 && !choices_warned_) {
    choices_warned_ = true;
    record(
        "choices", WarningAction::Changed,
        chat_completions_extra_choices_message("stream chunk", chunk.choices.size(), "collected"));
  }
  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs && !logprobs_warned_) {
    logprobs_warned_ = true;
    record("logprobs", WarningAction::Dropped,
           "per-token logprobs dropped; not collected into the response");
  }
  if (choice.finish_reason) {
    finish_reason_ = choice.finish_reason;
    finish_seen_ = true;
  }
  ChatCompletionsStreamDelta& delta = choice.delta;
  if (delta.role && !role_) role_ = std::move(delta.role);
  append_if(content_, delta.content);
  append_if(reasoning_content_, delta.reasoning_content);
  append_if(refusal_, delta.refusal);
  if (delta.tool_calls)
    for (auto& call : *delta.tool_calls) apply_tool_call_delta(call);
}

Converted<ChatCompletionsOpenAiResponse> ChatCompletionsResponseCollector::finalize() {
  ChatCompletionsAssistantMessage message;
  message.role = std::move(role_).value_or("assistant");
  message.content = unless_empty(std::move(content_));
  message.refusal = unless_empty(std::move(refusal_));
  message.reasoning_content = unless_empty(std::move(reasoning_content_));
  if (!tool_calls_.empty())
    message.tool_calls = tool_calls_in_index_order(std::exchange(tool_calls_, {}));

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.message = std::move(message);
  choice.finish_reason = finish_reason_;

  ChatCompletionsOpenAiResponse response;
  response.id = std::move(id_).value_or("");
  response.object = std::move(object_).value_or("chat.completion");
  response.created = created_.value_or(0);
  response.model = std::move(model_).value_or("");
  response.choices.push_back(std::move(choice));
  response.usage = std::move(usage_);
  response.system_fingerprint = std::move(system_fingerprint_);
  response.service_tier = std::move(service_tier_);

  Converted<ChatCompletionsOpenAiResponse> result{std::move(response), std::move(warnings_)};
  if (!finish_seen_)
    result.push_warning("finish_reason", WarningAction::Changed,
                        "stream ended without a finish_reason chunk");
  return result;
}

}  // namespace vantorel

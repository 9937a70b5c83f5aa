#include "chat_completions/convert/collector.h"

#include <string_view>
#include <utility>

#include "convert/error.h"
#include "stream/dynamic.h"

namespace vantorel {

namespace {

using Accum = ChatCompletionsToolCallAccum;

void record(ChatCompletionsResponseCollector& c, std::string field, WarningAction action,
            std::string message) {
  c.warnings.push_back({std::move(field), action, std::move(message)});
}

void append_if(std::string& buffer, const std::optional<std::string>& text) {
  if (text) buffer += *text;
}

void apply_tool_call_delta(ChatCompletionsResponseCollector& c,
                           ChatCompletionsStreamToolCall& delta) {
  auto found = c.tool_calls.find(delta.index);
  if (found != c.tool_calls.end()) {
    // Only argument text continues an entry; ids, names and the other kind's
    // payload of later deltas are ignored.
    Accum& accum = found->second;
    if (accum.kind == Accum::Kind::Function) {
      if (delta.function) append_if(accum.arguments, delta.function->arguments);
    } else if (delta.custom) {
      append_if(accum.arguments, delta.custom->input);
    }
    return;
  }
  if (!delta.id) {
    record(c, "tool_calls", WarningAction::Dropped,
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
    record(c, "tool_calls", WarningAction::Dropped,
           "unknown tool_call type '" + std::string(type) + "' at index " +
               std::to_string(delta.index) + ", dropped");
    return;
  }
  c.tool_calls.emplace(delta.index, std::move(accum));
}

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

void chat_completions_collector_push(ChatCompletionsResponseCollector& c,
                                     ChatCompletionsStreamChunk chunk) {
  if (c.finalized) throw ConvertError::invalid_input("cannot feed events after finalize");
  c.started = true;
  if (!c.id) {
    c.id = std::move(chunk.id);
    c.object = "chat.completion";
    c.created = chunk.created;
    c.model = std::move(chunk.model);
    c.system_fingerprint = std::move(chunk.system_fingerprint);
    c.service_tier = std::move(chunk.service_tier);
  }
  if (chunk.usage) c.usage = std::move(chunk.usage);
  if (chunk.choices.empty()) return;

  if (chunk.choices.size() > 1 && !c.choices_warned) {
    c.choices_warned = true;
    record(
        c, "choices", WarningAction::Changed,
        chat_completions_extra_choices_message("stream chunk", chunk.choices.size(), "collected"));
  }
  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs && !c.logprobs_warned) {
    c.logprobs_warned = true;
    record(c, "logprobs", WarningAction::Dropped,
           "per-token logprobs dropped; not collected into the response");
  }
  if (choice.finish_reason) {
    c.finish_reason = choice.finish_reason;
    c.finish_seen = true;
  }
  ChatCompletionsStreamDelta& delta = choice.delta;
  if (delta.role && !c.role) c.role = std::move(delta.role);
  append_if(c.content, delta.content);
  append_if(c.reasoning_content, delta.reasoning_content);
  append_if(c.refusal, delta.refusal);
  if (delta.tool_calls)
    for (auto& call : *delta.tool_calls) apply_tool_call_delta(c, call);
}

std::vector<ChatCompletionsToolCall> chat_completions_collector_tool_calls_in_index_order(
    std::map<uint32_t, ChatCompletionsToolCallAccum> tool_calls) {
  std::vector<ChatCompletionsToolCall> out;
  out.reserve(tool_calls.size());
  for (auto& [index, accum] : tool_calls)
    out.push_back(chat_completions_tool_call(accum.kind, std::move(accum.id), std::move(accum.name),
                                             std::move(accum.arguments)));
  return out;
}

Converted<ChatCompletionsOpenAiResponse> chat_completions_collector_finalize(
    ChatCompletionsResponseCollector& c) {
  if (c.finalized) throw ConvertError::invalid_input("collector has already been finalized");
  c.finalized = true;
  if (!c.started) throw ConvertError::invalid_input("cannot collect stream: no events received");

  ChatCompletionsAssistantMessage message;
  message.role = std::move(c.role).value_or("assistant");
  message.content = unless_empty(std::move(c.content));
  message.refusal = unless_empty(std::move(c.refusal));
  message.reasoning_content = unless_empty(std::move(c.reasoning_content));
  if (!c.tool_calls.empty())
    message.tool_calls =
        chat_completions_collector_tool_calls_in_index_order(std::exchange(c.tool_calls, {}));

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.message = std::move(message);
  choice.finish_reason = c.finish_reason;

  ChatCompletionsOpenAiResponse response;
  response.id = std::move(c.id).value_or("");
  response.object = std::move(c.object).value_or("chat.completion");
  response.created = c.created.value_or(0);
  response.model = std::move(c.model).value_or("");
  response.choices.push_back(std::move(choice));
  response.usage = std::move(c.usage);
  response.system_fingerprint = std::move(c.system_fingerprint);
  response.service_tier = std::move(c.service_tier);

  Converted<ChatCompletionsOpenAiResponse> result{std::move(response), std::move(c.warnings)};
  if (!c.finish_seen)
    result.push_warning("finish_reason", WarningAction::Changed,
                        "stream ended without a finish_reason chunk");
  return result;
}

ChatCompletionsStreamChunk ChatCompletionsCollectorStage::read_event(JsonValue&& value) {
  return chat_completions_stream_chunk_from_json_value(std::move(value));
}

void ChatCompletionsCollectorStage::push(State& state, Event chunk) {
  chat_completions_collector_push(state, std::move(chunk));
}

Converted<ChatCompletionsOpenAiResponse> ChatCompletionsCollectorStage::finalize(State& state) {
  return chat_completions_collector_finalize(state);
}

JsonValue ChatCompletionsCollectorStage::write_response(const Response& response) {
  return chat_completions_open_ai_response_to_json_value(response);
}

std::unique_ptr<ResponseCollector> new_chat_completions_response_collector() {
  return std::make_unique<DynamicResponseCollector<ChatCompletionsCollectorStage>>();
}

}  // namespace vantorel

#include "chat_completions/convert/stream_from_open_responses.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/response_from_open_responses.h"
#include "de/write.h"
#include "open_responses/stream_event_class.h"
#include "open_responses/usage.h"
#include "stream/dynamic.h"

namespace vantorel {

namespace {

using State = ChatCompletionsFromOpenResponsesStreamConverter;
using Chunks = std::vector<ChatCompletionsStreamChunk>;
using Event = OpenResponsesStreamEvent;
using FinishReason = ChatCompletionsFinishReason;

constexpr std::string_view kNotInStreaming = "not supported in Chat Completions streaming";

// Every chunk reads the header fields as they are at the moment it is built.
ChatCompletionsStreamChunk chunk_with_header(const State& state) {
  ChatCompletionsStreamChunk chunk;
  chunk.id = state.id;
  chunk.object = "chat.completion.chunk";
  chunk.created = state.created;
  chunk.model = state.model;
  chunk.service_tier = state.service_tier;
  return chunk;
}

ChatCompletionsStreamChunk chunk_with_delta(const State& state, ChatCompletionsStreamDelta delta,
                                            std::optional<FinishReason> finish_reason,
                                            std::optional<std::string> obfuscation) {
  ChatCompletionsStreamChunk chunk = chunk_with_header(state);
  ChatCompletionsStreamChoice choice;
  choice.index = 0;
  choice.delta = std::move(delta);
  choice.finish_reason = finish_reason;
  chunk.choices.push_back(std::move(choice));
  chunk.obfuscation = std::move(obfuscation);
  return chunk;
}

// The chunk for one delta, preceded by the role chunk when none was sent yet.
Chunks emit(State& state, ChatCompletionsStreamDelta delta,
            std::optional<FinishReason> finish_reason = std::nullopt,
            std::optional<std::string> obfuscation = std::nullopt) {
  if (!state.header_seen && !state.missing_header_warned) {
    state.missing_header_warned = true;
    state.warnings.warn("response", WarningAction::Dropped,
                        "emitting Chat Completions stream chunk before response header was "
                        "observed; id/model/created may be unset");
  }
  Chunks out;
  out.reserve(2);
  if (!state.role_chunk_sent) {
    state.role_chunk_sent = true;
    ChatCompletionsStreamDelta role;
    role.role = "assistant";
    out.push_back(chunk_with_delta(state, std::move(role), std::nullopt, std::nullopt));
  }
  out.push_back(chunk_with_delta(state, std::move(delta), finish_reason, std::move(obfuscation)));
  return out;
}

void observe_response_header(State& state, OpenResponsesResponse& response) {
  if (!state.header_seen) {
    state.id = std::move(response.id);
    state.model = std::move(response.model);
    state.created = response.created_at;
    state.header_seen = true;
  }
  if (response.service_tier)
    state.service_tier =
        std::string(open_responses_service_tier_into_chat_completions(*response.service_tier));
}

uint32_t tool_call_index_for_item(State& state, const std::string& item_id) {
  auto found = state.tool_call_index_by_item.find(item_id);
  if (found != state.tool_call_index_by_item.end()) return found->second;
  uint32_t index = state.next_tool_call_index++;
  state.tool_call_index_by_item.emplace(item_id, index);
  return index;
}

void append_streamed_arguments(State& state, const std::string& item_id, std::string_view text) {
  if (text.empty()) return;
  state.streamed_arguments_by_item[item_id].append(text);
}

// What of the arguments an announced item carries whole is still to be emitted,
// given what its deltas already streamed.
std::optional<std::string> reconcile_inline_arguments(State& state, const std::string& item_id,
                                                      std::string inline_text,
                                                      std::string_view field) {
  auto found = state.streamed_arguments_by_item.find(item_id);
  if (found == state.streamed_arguments_by_item.end()) return inline_text;
  const std::string& streamed = found->second;
  if (inline_text.empty() || streamed.empty()) return inline_text;
  if (inline_text.starts_with(streamed)) {
    if (inline_text.size() == streamed.size()) return std::nullopt;
    return inline_text.substr(streamed.size());
  }
  if (streamed.starts_with(inline_text)) return std::nullopt;
  state.warnings.warn(field, WarningAction::Dropped,
                      "inline tool call arguments conflicted with previously emitted argument "
                      "deltas");
  return std::nullopt;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool is_tool_call_item(const OutputItem& item) {
  return std::holds_alternative<OutputItem::FunctionCall>(item.value) ||
         std::holds_alternative<OutputItem::CustomToolCall>(item.value);
}

// The status of the carried response decides, not the kind of terminal event.
FinishReason terminal_finish_reason(const State& state, const OpenResponsesResponse& response) {
  switch (response.status) {
    case ResponseStatus::Completed:
      if (state.tool_call_seen ||
          std::any_of(response.output.begin(), response.output.end(), is_tool_call_item))
        return FinishReason::ToolCalls;
      return FinishReason::Stop;
    case ResponseStatus::Failed:
      if (response.error && response.error->code == "content_filter")
        return FinishReason::ContentFilter;
      return FinishReason::Error;
    case ResponseStatus::Incomplete:
      return FinishReason::Length;
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      return FinishReason::Stop;
  }
  return FinishReason::Stop;
}

Chunks terminal(State& state, OpenResponsesResponse response) {
  observe_response_header(state, response);
  state.terminal_seen = true;
  Chunks out = emit(state, {}, terminal_finish_reason(state, response));
  if (response.usage) {
    ChatCompletionsStreamChunk usage_chunk = chunk_with_header(state);
    usage_chunk.usage = open_responses_usage_into_chat_completions(*response.usage);
    out.push_back(std::move(usage_chunk));
  }
  return out;
}

// The tool-call chunk of an announced function or custom tool call item.
template <class Item>
Chunks announced_tool_call(State& state, Item item) {
  constexpr bool is_function = std::is_same_v<Item, OutputItem::FunctionCall>;
  state.tool_call_seen = true;
  std::optional<std::string> remainder;
  if constexpr (is_function)
    remainder = reconcile_inline_arguments(state, item.id, std::move(item.arguments),
                                           "function_call.arguments");
  else
    remainder =
        reconcile_inline_arguments(state, item.id, std::move(item.input), "custom_tool_call.input");
  if (remainder) append_streamed_arguments(state, item.id, *remainder);
  ChatCompletionsStreamToolCall call;
  call.index = tool_call_index_for_item(state, item.id);
  call.id = non_empty(std::move(item.call_id));
  if constexpr (is_function) {
    call.type = "function";
    call.function =
        ChatCompletionsStreamFunctionDelta{non_empty(std::move(item.name)), std::move(remainder)};
  } else {
    call.type = "custom";
    call.custom =
        ChatCompletionsStreamCustomDelta{non_empty(std::move(item.name)), std::move(remainder)};
  }
  ChatCompletionsStreamDelta delta;
  delta.tool_calls.emplace();
  delta.tool_calls->push_back(std::move(call));
  return emit(state, std::move(delta));
}

Chunks output_item_added(State& state, OutputItem item) {
  return std::visit(
      [&](auto& it) -> Chunks {
        using T = std::remove_cvref_t<decltype(it)>;
        if constexpr (std::is_same_v<T, OutputItem::Message>) {
          if (it.role != MessageRole::Assistant)
            state.warnings.warn("role", WarningAction::Dropped,
                                "non-assistant output message role is not valid in Chat "
                                "Completions streaming");
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCall> ||
                             std::is_same_v<T, OutputItem::CustomToolCall>) {
          return announced_tool_call(state, std::move(it));
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCallOutput>) {
          state.warnings.warn("function_call_output", WarningAction::Dropped,
                              "not valid in Chat Completions streaming output");
        } else if constexpr (std::is_same_v<T, OutputItem::CustomToolCallOutput>) {
          state.warnings.warn("custom_tool_call_output", WarningAction::Dropped,
                              "not valid in Chat Completions streaming output");
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          // Its text arrives through the reasoning delta events.
        } else if constexpr (std::is_same_v<T, OutputItem::WebSearchCall>) {
          state.warnings.warn("web_search_call", WarningAction::Dropped,
                              std::string(kNotInStreaming));
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchCall>) {
          state.warnings.warn("tool_search_call", WarningAction::Dropped,
                              std::string(kNotInStreaming));
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchOutput>) {
          state.warnings.warn("tool_search_output", WarningAction::Dropped,
                              std::string(kNotInStreaming));
        } else {
          static_assert(std::is_same_v<T, OutputItem::Unknown>);
          state.warnings.warn("output_item.type", WarningAction::Dropped,
                              "unknown Open Responses output item dropped");
        }
        return {};
      },
      item.value);
}

void content_part_added(State& state, const ContentPart& part) {
  std::visit(
      [&](const auto& p) {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::Text> ||
                      std::is_same_v<T, ContentPart::SummaryText> ||
                      std::is_same_v<T, ContentPart::ReasoningText>) {
          state.warnings.warn("content_part", WarningAction::Dropped,
                              "non-output content part in output message is not representable "
                              "in Chat Completions streaming");
        } else if constexpr (std::is_same_v<T, ContentPart::InputText> ||
                             std::is_same_v<T, ContentPart::InputImage> ||
                             std::is_same_v<T, ContentPart::InputFile>) {
          state.warnings.warn("content_part", WarningAction::Dropped,
                              "input-type content in output");
        } else {
          static_assert(std::is_same_v<T, ContentPart::OutputText> ||
                        std::is_same_v<T, ContentPart::Refusal>);
        }
      },
      part.value);
}

// An argument or custom input delta. The streamed text grows in place; the chunk
// carries only this delta.
template <bool IsFunction>
Chunks tool_call_delta(State& state, const std::string& item_id, std::string delta_text,
                       std::optional<std::string> obfuscation) {
  if (!state.tool_call_index_by_item.contains(item_id)) {
    if constexpr (IsFunction)
      state.warnings.warn("function_call_arguments.item_id", WarningAction::Added,
                          "function call arguments delta arrived before tool-call prelude; "
                          "synthesized tool-call index");
    else
      state.warnings.warn("custom_tool_call_input.item_id", WarningAction::Added,
                          "custom tool call input delta arrived before tool-call prelude; "
                          "synthesized tool-call index");
  }
  append_streamed_arguments(state, item_id, delta_text);
  ChatCompletionsStreamToolCall call;
  call.index = tool_call_index_for_item(state, item_id);
  if constexpr (IsFunction)
    call.function = ChatCompletionsStreamFunctionDelta{std::nullopt, std::move(delta_text)};
  else
    call.custom = ChatCompletionsStreamCustomDelta{std::nullopt, std::move(delta_text)};
  ChatCompletionsStreamDelta delta;
  delta.tool_calls.emplace();
  delta.tool_calls->push_back(std::move(call));
  return emit(state, std::move(delta), std::nullopt, std::move(obfuscation));
}

void warn_output_text_logprobs(State& state, const std::vector<LogProb>& logprobs) {
  if (!logprobs.empty())
    state.warnings.warn("output_text.logprobs", WarningAction::Dropped,
                        std::string(kNotInStreaming));
}

ChatCompletionsStreamDelta content_delta(std::string text) {
  ChatCompletionsStreamDelta delta;
  delta.content = std::move(text);
  return delta;
}

ChatCompletionsStreamDelta refusal_delta(std::string text) {
  ChatCompletionsStreamDelta delta;
  delta.refusal = std::move(text);
  return delta;
}

ChatCompletionsStreamDelta reasoning_delta(std::string text) {
  ChatCompletionsStreamDelta delta;
  delta.reasoning_content = std::move(text);
  return delta;
}

// One overload per kind of recognised event; a kind left out does not compile.
struct EventHandler {
  State& state;

  template <OpenResponsesHeaderEvent E>
  Chunks operator()(E& e) {
    observe_response_header(state, e.response);
    return {};
  }
  template <OpenResponsesTerminalEvent E>
  Chunks operator()(E& e) {
    return terminal(state, std::move(e.response));
  }
  // Nothing to say beyond having been seen.
  template <OpenResponsesSilentEvent E>
  Chunks operator()(E&) {
    return {};
  }
  Chunks operator()(Event::OutputItemAdded& e) {
    return output_item_added(state, std::move(e.item));
  }
  Chunks operator()(Event::ContentPartAdded& e) {
    content_part_added(state, e.part);
    return {};
  }
  Chunks operator()(Event::OutputTextDelta& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return emit(state, content_delta(std::move(e.delta)), std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::OutputTextDone& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return {};
  }
  Chunks operator()(Event::OutputTextAnnotationAdded& e) {
    if (e.annotation)
      state.warnings.warn("annotation", WarningAction::Dropped, std::string(kNotInStreaming));
    return {};
  }
  Chunks operator()(Event::RefusalDelta& e) {
    return emit(state, refusal_delta(std::move(e.delta)));
  }
  Chunks operator()(Event::ReasoningDelta& e) {
    return emit(state, reasoning_delta(std::move(e.delta)), std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::ReasoningSummaryTextDelta& e) {
    return emit(state, reasoning_delta(std::move(e.delta)), std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::FunctionCallArgumentsDelta& e) {
    return tool_call_delta<true>(state, e.item_id, std::move(e.delta), std::move(e.obfuscation));
  }
  Chunks operator()(Event::CustomToolCallInputDelta& e) {
    return tool_call_delta<false>(state, e.item_id, std::move(e.delta), std::move(e.obfuscation));
  }
  Chunks operator()(Event::Error& e) {
    state.warnings.warn("error", WarningAction::Changed,
                        "Open Responses error event (" + (e.code ? *e.code : "unknown") +
                            ") surfaced as finish_reason=\"error\": " + e.message);
    state.terminal_seen = true;
    return emit(state, {}, FinishReason::Error);
  }
  Chunks operator()(Event::Unknown&) {
    state.warnings.warn("type", WarningAction::Dropped,
                        "unknown Open Responses stream event dropped");
    return {};
  }
};

}  // namespace

ChatCompletionsFromOpenResponsesStreamConverter chat_completions_stream_from_open_responses_new() {
  return {};
}

std::vector<ChatCompletionsStreamChunk> chat_completions_stream_from_open_responses(
    ChatCompletionsFromOpenResponsesStreamConverter& state, OpenResponsesStreamEvent event) {
  // An unrecognised event is dropped without counting as seen.
  if (!std::holds_alternative<Event::Unknown>(event.value)) state.any_event_seen = true;
  return std::visit(EventHandler{state}, event.value);
}

std::vector<ChatCompletionsStreamChunk> chat_completions_stream_from_open_responses_finish(
    ChatCompletionsFromOpenResponsesStreamConverter& state) {
  if (state.any_event_seen && !state.terminal_seen)
    state.warnings.warn("response", WarningAction::Dropped,
                        "stream ended without terminal Open Responses event; final Chat "
                        "Completions finish_reason was not emitted");
  return {};
}

OpenResponsesStreamEvent ChatCompletionsFromOpenResponsesStage::read_event(JsonValue&& value) {
  return open_responses_stream_event_from_json_value(std::move(value));
}

std::vector<ChatCompletionsStreamChunk> ChatCompletionsFromOpenResponsesStage::convert(
    State& state, InputEvent event) {
  return chat_completions_stream_from_open_responses(state, std::move(event));
}

std::vector<ChatCompletionsStreamChunk> ChatCompletionsFromOpenResponsesStage::finish(
    State& state) {
  return chat_completions_stream_from_open_responses_finish(state);
}

JsonValue ChatCompletionsFromOpenResponsesStage::write_event(const OutputEvent& chunk) {
  return chat_completions_stream_chunk_to_json_value(chunk);
}

void ChatCompletionsFromOpenResponsesStage::write_event_text(const OutputEvent& chunk,
                                                             std::string& out) {
  write_json_text(chunk, out);
}

std::unique_ptr<StreamConverter> new_chat_completions_from_open_responses_stream() {
  return std::make_unique<SingleStageStreamConverter<ChatCompletionsFromOpenResponsesStage>>(
      chat_completions_stream_from_open_responses_new());
}

}  // namespace vantorel

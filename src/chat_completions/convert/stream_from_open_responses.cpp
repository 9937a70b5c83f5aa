#include "chat_completions/convert/stream_from_open_responses.h"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/response_from_open_responses.h"
#include "de/write.h"
#include "open_responses/stream_event_class.h"
#include "open_responses/usage.h"

namespace vantorel {

namespace {

using State = ChatCompletionsFromOpenResponsesStreamConverter;
using Chunks = std::vector<ChatCompletionsStreamChunk>;
using Event = OpenResponsesStreamEvent;
using FinishReason = ChatCompletionsFinishReason;

constexpr std::string_view kNotInStreaming = "not supported in Chat Completions streaming";

// Every chunk reads the header fields as they are at the moment it is built.
ChatCompletionsStreamChunk chunk_with_delta(const State& state, ChatCompletionsStreamDelta delta,
                                            std::optional<FinishReason> finish_reason,
                                            std::optional<std::string> obfuscation) {
  ChatCompletionsStreamChunk chunk =
      chat_completions_delta_chunk(state.header, 0, std::move(delta), finish_reason);
  chunk.obfuscation = std::move(obfuscation);
  return chunk;
}

// The chunk for one delta, preceded by the role chunk when none was sent yet.
Chunks emit(State& state, ChatCompletionsStreamDelta delta,
            std::optional<FinishReason> finish_reason = std::nullopt,
            std::optional<std::string> obfuscation = std::nullopt) {
  if (!state.header_seen && !state.missing_header_warned) {
    state.missing_header_warned = true;
    state.ctx.warn("response", WarningAction::Dropped,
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
    state.header.id = std::move(response.id);
    state.header.model = std::move(response.model);
    state.header.created = response.created_at;
    state.header_seen = true;
  }
  if (response.service_tier)
    state.header.service_tier =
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
  state.ctx.warn(field, WarningAction::Dropped,
                 "inline tool call arguments conflicted with previously emitted argument "
                 "deltas");
  return std::nullopt;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The status of the carried response decides, not the kind of terminal event.
FinishReason terminal_finish_reason(const State& state, const OpenResponsesResponse& response) {
  return open_responses_status_into_chat_completions_finish_reason(response, state.tool_call_seen)
      .value_or(FinishReason::Stop);
}

Chunks terminal(State& state, OpenResponsesResponse response) {
  observe_response_header(state, response);
  state.terminal_seen = true;
  // A chunk has no place for why the response failed; say so rather than lose it.
  if (response.error)
    state.ctx.warn("error", WarningAction::Dropped,
                   "not supported in Chat Completions streaming: " + response.error->code + ": " +
                       response.error->message);
  Chunks out = emit(state, {}, terminal_finish_reason(state, response));
  if (response.usage) {
    ChatCompletionsStreamChunk usage_chunk = chat_completions_chunk(state.header);
    usage_chunk.usage = open_responses_usage_into_chat_completions(*response.usage);
    out.push_back(std::move(usage_chunk));
  }
  return out;
}

// The tool-call chunk of an announced function or custom tool call item.
template <class Item>
Chunks announced_tool_call(State& state, Item item) {
  constexpr bool is_function = std::is_same_v<Item, OutputItem::FunctionCall>;
  constexpr ChatCompletionsToolKind kind =
      is_function ? ChatCompletionsToolKind::Function : ChatCompletionsToolKind::Custom;
  state.tool_call_seen = true;
  std::optional<std::string> remainder;
  if constexpr (is_function)
    remainder = reconcile_inline_arguments(state, item.id, std::move(item.arguments),
                                           "function_call.arguments");
  else
    remainder =
        reconcile_inline_arguments(state, item.id, std::move(item.input), "custom_tool_call.input");
  if (remainder) append_streamed_arguments(state, item.id, *remainder);
  if constexpr (is_function)
    if (!item.name.empty()) state.streamed_name_by_item[item.id] += item.name;
  const uint32_t index = tool_call_index_for_item(state, item.id);
  return emit(state, chat_completions_tool_call_head_delta(
                         kind, index, non_empty(std::move(item.call_id)),
                         non_empty(std::move(item.name)), std::move(remainder)));
}

// A function name announced by its first pieces is whole in the done item: the rest goes
// out as one more fragment of the same call, which clients append to the name.
Chunks rest_of_tool_call_name(State& state, OutputItem::FunctionCall& item) {
  auto index = state.tool_call_index_by_item.find(item.id);
  if (index == state.tool_call_index_by_item.end()) return {};
  auto sent = state.streamed_name_by_item.find(item.id);
  const std::string_view sent_name =
      sent == state.streamed_name_by_item.end() ? std::string_view() : sent->second;
  if (item.name.size() <= sent_name.size() || !item.name.starts_with(sent_name)) return {};
  std::string rest = item.name.substr(sent_name.size());
  state.streamed_name_by_item[item.id] = std::move(item.name);
  return emit(state, chat_completions_tool_call_name_delta(ChatCompletionsToolKind::Function,
                                                           index->second, std::move(rest)));
}

Chunks output_item_added(State& state, OutputItem item) {
  return std::visit(
      [&](auto& it) -> Chunks {
        using T = std::remove_cvref_t<decltype(it)>;
        if constexpr (std::is_same_v<T, OutputItem::Message>) {
          if (it.role != MessageRole::Assistant)
            state.ctx.warn("role", WarningAction::Dropped,
                           "non-assistant output message role is not valid in Chat "
                           "Completions streaming");
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCall> ||
                             std::is_same_v<T, OutputItem::CustomToolCall>) {
          return announced_tool_call(state, std::move(it));
        } else if constexpr (std::is_same_v<T, OutputItem::FunctionCallOutput>) {
          state.ctx.warn("function_call_output", WarningAction::Dropped,
                         "not valid in Chat Completions streaming output");
        } else if constexpr (std::is_same_v<T, OutputItem::CustomToolCallOutput>) {
          state.ctx.warn("custom_tool_call_output", WarningAction::Dropped,
                         "not valid in Chat Completions streaming output");
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          // Its text arrives through the reasoning delta events.
        } else if constexpr (std::is_same_v<T, OutputItem::WebSearchCall>) {
          state.ctx.warn("web_search_call", WarningAction::Dropped, std::string(kNotInStreaming));
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchCall>) {
          state.ctx.warn("tool_search_call", WarningAction::Dropped, std::string(kNotInStreaming));
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchOutput>) {
          state.ctx.warn("tool_search_output", WarningAction::Dropped,
                         std::string(kNotInStreaming));
        } else {
          static_assert(std::is_same_v<T, OutputItem::Unknown>);
          state.ctx.warn("output_item.type", WarningAction::Dropped,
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
          state.ctx.warn("content_part", WarningAction::Dropped,
                         "non-output content part in output message is not representable "
                         "in Chat Completions streaming");
        } else if constexpr (std::is_same_v<T, ContentPart::InputText> ||
                             std::is_same_v<T, ContentPart::InputImage> ||
                             std::is_same_v<T, ContentPart::InputFile>) {
          state.ctx.warn("content_part", WarningAction::Dropped, "input-type content in output");
        } else {
          static_assert(std::is_same_v<T, ContentPart::OutputText> ||
                        std::is_same_v<T, ContentPart::Refusal>);
        }
      },
      part.value);
}

// An argument or custom input delta. The streamed text grows in place; the chunk
// carries only this delta.
Chunks tool_call_delta(State& state, ChatCompletionsToolKind kind, const std::string& item_id,
                       std::string delta_text, std::optional<std::string> obfuscation) {
  if (!state.tool_call_index_by_item.contains(item_id)) {
    if (kind == ChatCompletionsToolKind::Function)
      state.ctx.warn("function_call_arguments.item_id", WarningAction::Added,
                     "function call arguments delta arrived before tool-call prelude; "
                     "synthesized tool-call index");
    else
      state.ctx.warn("custom_tool_call_input.item_id", WarningAction::Added,
                     "custom tool call input delta arrived before tool-call prelude; "
                     "synthesized tool-call index");
  }
  append_streamed_arguments(state, item_id, delta_text);
  const uint32_t index = tool_call_index_for_item(state, item_id);
  return emit(state, chat_completions_tool_call_text_delta(kind, index, std::move(delta_text)),
              std::nullopt, std::move(obfuscation));
}

void warn_output_text_logprobs(State& state, const std::vector<LogProb>& logprobs) {
  if (!logprobs.empty())
    state.ctx.warn("output_text.logprobs", WarningAction::Dropped, std::string(kNotInStreaming));
}

ChatCompletionsStreamDelta reasoning_delta(std::string text) {
  return chat_completions_text_delta(&ChatCompletionsStreamDelta::reasoning_content,
                                     std::move(text));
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
  Chunks operator()(Event::OutputItemDone& e) {
    auto* call = std::get_if<OutputItem::FunctionCall>(&e.item.value);
    return call ? rest_of_tool_call_name(state, *call) : Chunks{};
  }
  Chunks operator()(Event::ContentPartAdded& e) {
    content_part_added(state, e.part);
    return {};
  }
  Chunks operator()(Event::OutputTextDelta& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return emit(
        state,
        chat_completions_text_delta(&ChatCompletionsStreamDelta::content, std::move(e.delta)),
        std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::OutputTextDone& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return {};
  }
  Chunks operator()(Event::OutputTextAnnotationAdded& e) {
    if (e.annotation)
      state.ctx.warn("annotation", WarningAction::Dropped, std::string(kNotInStreaming));
    return {};
  }
  Chunks operator()(Event::RefusalDelta& e) {
    return emit(state, chat_completions_text_delta(&ChatCompletionsStreamDelta::refusal,
                                                   std::move(e.delta)));
  }
  Chunks operator()(Event::ReasoningDelta& e) {
    return emit(state, reasoning_delta(std::move(e.delta)), std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::ReasoningSummaryTextDelta& e) {
    return emit(state, reasoning_delta(std::move(e.delta)), std::nullopt, std::move(e.obfuscation));
  }
  Chunks operator()(Event::FunctionCallArgumentsDelta& e) {
    return tool_call_delta(state, ChatCompletionsToolKind::Function, e.item_id, std::move(e.delta),
                           std::move(e.obfuscation));
  }
  Chunks operator()(Event::CustomToolCallInputDelta& e) {
    return tool_call_delta(state, ChatCompletionsToolKind::Custom, e.item_id, std::move(e.delta),
                           std::move(e.obfuscation));
  }
  Chunks operator()(Event::Error& e) {
    state.ctx.warn("error", WarningAction::Changed,
                   "Open Responses error event (" + (e.code ? *e.code : "unknown") +
                       ") surfaced as finish_reason=\"error\": " + e.message);
    state.terminal_seen = true;
    return emit(state, {}, FinishReason::Error);
  }
  Chunks operator()(Event::Unknown&) {
    state.ctx.warn("type", WarningAction::Dropped, "unknown Open Responses stream event dropped");
    return {};
  }
};

}  // namespace

std::vector<ChatCompletionsStreamChunk> State::convert(OpenResponsesStreamEvent event) {
  // An unrecognised event is dropped without counting as seen.
  if (!std::holds_alternative<Event::Unknown>(event.value)) any_event_seen = true;
  return std::visit(EventHandler{*this}, event.value);
}

std::vector<ChatCompletionsStreamChunk> State::finish() {
  if (any_event_seen && !terminal_seen)
    ctx.warn("response", WarningAction::Dropped,
             "stream ended without terminal Open Responses event; final Chat "
             "Completions finish_reason was not emitted");
  return {};
}

}  // namespace vantorel

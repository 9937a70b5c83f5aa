#include "chat_completions/convert/stream_from_open_responses.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/response_from_open_responses.h"
#include "convert/append.h"
#include "convert/done_text.h"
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

State::ToolCall& tool_call_for_item(State& state, const std::string& item_id) {
  auto [found, inserted] = state.tool_calls_by_item.try_emplace(item_id);
  if (inserted) found->second.index = state.next_tool_call_index++;
  return found->second;
}

// What of the arguments an announced item carries whole is still to be emitted,
// given what its deltas already streamed.
std::optional<std::string> reconcile_inline_arguments(State& state, const std::string& streamed,
                                                      std::string inline_text,
                                                      std::string_view field) {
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

// What a done text adds to the `sent` text of its part. A done text that contradicts
// it is reported once: it becomes the reference, so that the later done events
// repeating it (the part's, then the item's) add nothing and stay quiet.
std::optional<std::string> rest_of_part(State& state, std::string& sent, const std::string& done,
                                        std::string_view field) {
  std::optional<std::string> rest = rest_of_done_text(sent, done, state.ctx, field);
  if (!rest && sent != done) sent = done;
  return rest;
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

template <class Item>
constexpr bool kIsFunctionCall = std::is_same_v<Item, OutputItem::FunctionCall>;

template <class Item>
constexpr ChatCompletionsToolKind kToolKind =
    kIsFunctionCall<Item> ? ChatCompletionsToolKind::Function : ChatCompletionsToolKind::Custom;

// The arguments of a function call, the input of a custom tool call.
template <class Item>
std::string& tool_call_text(Item& item) {
  if constexpr (kIsFunctionCall<Item>)
    return item.arguments;
  else
    return item.input;
}

std::string_view tool_call_text_field(ChatCompletionsToolKind kind) {
  return kind == ChatCompletionsToolKind::Function ? "function_call.arguments"
                                                   : "custom_tool_call.input";
}

// The tool-call chunk of an announced function or custom tool call item.
template <class Item>
Chunks announced_tool_call(State& state, Item item) {
  constexpr ChatCompletionsToolKind kind = kToolKind<Item>;
  state.tool_call_seen = true;
  State::ToolCall& call = tool_call_for_item(state, item.id);
  std::optional<std::string> remainder = reconcile_inline_arguments(
      state, call.arguments, std::move(tool_call_text(item)), tool_call_text_field(kind));
  if (remainder) call.arguments += *remainder;
  call.name += item.name;
  call.announced = true;
  return emit(state, chat_completions_tool_call_head_delta(
                         kind, call.index, non_empty(std::move(item.call_id)),
                         non_empty(std::move(item.name)), std::move(remainder)));
}

// A call's done item holds its name and text whole: what the announcement and the
// deltas did not send goes out now, each rest as one more fragment of the same call,
// which clients append. A call first seen here opens with it.
template <class Item>
Chunks tool_call_item_done(State& state, Item& item) {
  constexpr ChatCompletionsToolKind kind = kToolKind<Item>;
  State::ToolCall& call = tool_call_for_item(state, item.id);
  std::optional<std::string> name =
      rest_of_part(state, call.name, item.name,
                   kIsFunctionCall<Item> ? "function_call.name" : "custom_tool_call.name");
  std::optional<std::string> text =
      rest_of_part(state, call.arguments, tool_call_text(item), tool_call_text_field(kind));
  if (name) call.name += *name;
  if (text) call.arguments += *text;
  if (!call.announced) {
    call.announced = true;
    state.tool_call_seen = true;
    return emit(state, chat_completions_tool_call_head_delta(
                           kind, call.index, non_empty(std::move(item.call_id)), std::move(name),
                           std::move(text).value_or(std::string())));
  }
  Chunks out;
  const uint32_t index = call.index;
  if (name)
    append_moved(out,
                 emit(state, chat_completions_tool_call_name_delta(kind, index, std::move(*name))));
  if (text)
    append_moved(out,
                 emit(state, chat_completions_tool_call_text_delta(kind, index, std::move(*text))));
  return out;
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
  if (!state.tool_calls_by_item.contains(item_id)) {
    if (kind == ChatCompletionsToolKind::Function)
      state.ctx.warn("function_call_arguments.item_id", WarningAction::Added,
                     "function call arguments delta arrived before tool-call prelude; "
                     "synthesized tool-call index");
    else
      state.ctx.warn("custom_tool_call_input.item_id", WarningAction::Added,
                     "custom tool call input delta arrived before tool-call prelude; "
                     "synthesized tool-call index");
  }
  State::ToolCall& call = tool_call_for_item(state, item_id);
  call.arguments += delta_text;
  return emit(state, chat_completions_tool_call_text_delta(kind, call.index, std::move(delta_text)),
              std::nullopt, std::move(obfuscation));
}

// The whole arguments (or input) of a call's done event: the rest of what its deltas
// sent goes out as one more delta.
Chunks tool_call_text_done(State& state, ChatCompletionsToolKind kind, const std::string& item_id,
                           const std::string& done) {
  std::optional<std::string> rest;
  auto found = state.tool_calls_by_item.find(item_id);
  if (found != state.tool_calls_by_item.end())
    rest = rest_of_part(state, found->second.arguments, done, tool_call_text_field(kind));
  else if (!done.empty())
    rest = done;
  if (!rest) return {};
  return tool_call_delta(state, kind, item_id, std::move(*rest), std::nullopt);
}

void warn_output_text_logprobs(State& state, const std::vector<LogProb>& logprobs) {
  if (!logprobs.empty())
    state.ctx.warn("output_text.logprobs", WarningAction::Dropped, std::string(kNotInStreaming));
}

// ---------------------------------------------------------------------------
// Texts. Every output_text, refusal, summary and reasoning part is a part of the
// one choice's content, refusal or reasoning_content.

enum class TextField : uint8_t { Content, Refusal, Reasoning };

// The list of its item a part belongs to.
enum class PartList : char { Content = 'c', Summary = 's' };

struct TextPart {
  TextField field;
  const std::string& item_id;
  PartList list;
  uint64_t index;
};

// Nothing follows the NUL but the list's letter and digits, so no two parts share a key.
std::string part_key(const TextPart& part) {
  std::string key = part.item_id;
  key += '\0';
  key += static_cast<char>(part.list);
  key += std::to_string(part.index);
  return key;
}

State::JoinedText& joined_text(State& state, TextField field) {
  switch (field) {
    case TextField::Content:
      return state.content;
    case TextField::Refusal:
      return state.refusal;
    case TextField::Reasoning:
      break;
  }
  return state.reasoning;
}

std::optional<std::string> ChatCompletionsStreamDelta::*delta_field(TextField field) {
  switch (field) {
    case TextField::Content:
      return &ChatCompletionsStreamDelta::content;
    case TextField::Refusal:
      return &ChatCompletionsStreamDelta::refusal;
    case TextField::Reasoning:
      break;
  }
  return &ChatCompletionsStreamDelta::reasoning_content;
}

// One piece of a part's text, emitted as it comes (an empty one too). The whole
// response puts a line feed between two parts of one text, except between the parts
// of one message item's content: so does the stream, before a part's first piece.
Chunks part_text(State& state, const TextPart& part, std::string text,
                 std::optional<std::string> obfuscation = std::nullopt) {
  if (!text.empty()) {
    const std::string key = part_key(part);
    state.streamed_text_by_part[key] += text;
    State::JoinedText& joined = joined_text(state, part.field);
    const std::string& joins_as = part.field == TextField::Content ? part.item_id : key;
    if (joined.last_part != joins_as) {
      if (joined.any) text.insert(text.begin(), '\n');
      joined.last_part = joins_as;
    }
    joined.any = true;
  }
  return emit(state, chat_completions_text_delta(delta_field(part.field), std::move(text)),
              std::nullopt, std::move(obfuscation));
}

// A part's text whole, from its done event or its item's: the rest of what its deltas
// sent goes out as one more delta.
Chunks part_done(State& state, const TextPart& part, const std::string& done,
                 std::string_view field) {
  std::optional<std::string> rest =
      rest_of_part(state, state.streamed_text_by_part[part_key(part)], done, field);
  if (!rest) return {};
  return part_text(state, part, std::move(*rest));
}

// A finished part of any kind; kinds that carry no text of the choice give nothing.
Chunks content_part_done(State& state, const std::string& item_id, PartList list, uint64_t index,
                         const ContentPart& part) {
  return std::visit(
      [&](const auto& p) -> Chunks {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::OutputText>)
          return part_done(state, {TextField::Content, item_id, list, index}, p.text,
                           "output_text.text");
        else if constexpr (std::is_same_v<T, ContentPart::Refusal>)
          return part_done(state, {TextField::Refusal, item_id, list, index}, p.refusal,
                           "refusal.refusal");
        else if constexpr (std::is_same_v<T, ContentPart::SummaryText>)
          return part_done(state, {TextField::Reasoning, item_id, list, index}, p.text,
                           "summary_text.text");
        else if constexpr (std::is_same_v<T, ContentPart::ReasoningText>)
          return part_done(state, {TextField::Reasoning, item_id, list, index}, p.text,
                           "reasoning_text.text");
        else
          return {};
      },
      part.value);
}

Chunks content_parts_done(State& state, const std::string& item_id, PartList list,
                          const std::vector<ContentPart>& parts) {
  Chunks out;
  for (size_t j = 0; j < parts.size(); ++j)
    append_moved(out, content_part_done(state, item_id, list, j, parts[j]));
  return out;
}

// A finished item holds every part whole; what its parts' events did not send goes
// out now. The whole response leaves out the text of a message of another role.
Chunks output_item_done(State& state, OutputItem& item) {
  return std::visit(
      [&](auto& it) -> Chunks {
        using T = std::remove_cvref_t<decltype(it)>;
        if constexpr (std::is_same_v<T, OutputItem::FunctionCall> ||
                      std::is_same_v<T, OutputItem::CustomToolCall>) {
          return tool_call_item_done(state, it);
        } else if constexpr (std::is_same_v<T, OutputItem::Message>) {
          if (it.role != MessageRole::Assistant) return {};
          return content_parts_done(state, it.id, PartList::Content, it.content);
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          Chunks out = content_parts_done(state, it.id, PartList::Summary, it.summary);
          if (it.content)
            append_moved(out, content_parts_done(state, it.id, PartList::Content, *it.content));
          return out;
        } else {
          return {};
        }
      },
      item.value);
}

template <class E>
TextPart content_part(const E& e, TextField field) {
  return {field, e.item_id, PartList::Content, e.content_index};
}

template <class E>
TextPart summary_part(const E& e) {
  return {TextField::Reasoning, e.item_id, PartList::Summary, e.summary_index};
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
  // Nothing to say beyond having been seen. The done events of parts are silent to a
  // reader of the terminal response, but a server may send a part's text only there:
  // the overloads below take them (an exact match wins over this template).
  template <OpenResponsesSilentEvent E>
  Chunks operator()(E&) {
    return {};
  }
  Chunks operator()(Event::OutputItemAdded& e) {
    return output_item_added(state, std::move(e.item));
  }
  Chunks operator()(Event::OutputItemDone& e) { return output_item_done(state, e.item); }
  Chunks operator()(Event::ContentPartAdded& e) {
    content_part_added(state, e.part);
    return {};
  }
  Chunks operator()(Event::ContentPartDone& e) {
    return content_part_done(state, e.item_id, PartList::Content, e.content_index, e.part);
  }
  Chunks operator()(Event::OutputTextDelta& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return part_text(state, content_part(e, TextField::Content), std::move(e.delta),
                     std::move(e.obfuscation));
  }
  Chunks operator()(Event::OutputTextDone& e) {
    warn_output_text_logprobs(state, e.logprobs);
    return part_done(state, content_part(e, TextField::Content), e.text, "output_text.text");
  }
  Chunks operator()(Event::OutputTextAnnotationAdded& e) {
    if (e.annotation)
      state.ctx.warn("annotation", WarningAction::Dropped, std::string(kNotInStreaming));
    return {};
  }
  Chunks operator()(Event::RefusalDelta& e) {
    return part_text(state, content_part(e, TextField::Refusal), std::move(e.delta));
  }
  Chunks operator()(Event::RefusalDone& e) {
    return part_done(state, content_part(e, TextField::Refusal), e.refusal, "refusal.refusal");
  }
  Chunks operator()(Event::ReasoningDelta& e) {
    return part_text(state, content_part(e, TextField::Reasoning), std::move(e.delta),
                     std::move(e.obfuscation));
  }
  Chunks operator()(Event::ReasoningDone& e) {
    return part_done(state, content_part(e, TextField::Reasoning), e.text, "reasoning_text.text");
  }
  Chunks operator()(Event::ReasoningSummaryTextDelta& e) {
    return part_text(state, summary_part(e), std::move(e.delta), std::move(e.obfuscation));
  }
  Chunks operator()(Event::ReasoningSummaryTextDone& e) {
    return part_done(state, summary_part(e), e.text, "summary_text.text");
  }
  Chunks operator()(Event::ReasoningSummaryPartDone& e) {
    return content_part_done(state, e.item_id, PartList::Summary, e.summary_index, e.part);
  }
  Chunks operator()(Event::FunctionCallArgumentsDelta& e) {
    return tool_call_delta(state, ChatCompletionsToolKind::Function, e.item_id, std::move(e.delta),
                           std::move(e.obfuscation));
  }
  Chunks operator()(Event::FunctionCallArgumentsDone& e) {
    return tool_call_text_done(state, ChatCompletionsToolKind::Function, e.item_id, e.arguments);
  }
  Chunks operator()(Event::CustomToolCallInputDelta& e) {
    return tool_call_delta(state, ChatCompletionsToolKind::Custom, e.item_id, std::move(e.delta),
                           std::move(e.obfuscation));
  }
  Chunks operator()(Event::CustomToolCallInputDone& e) {
    return tool_call_text_done(state, ChatCompletionsToolKind::Custom, e.item_id, e.input);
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

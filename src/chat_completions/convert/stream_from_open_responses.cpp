#include "chat_completions/convert/stream_from_open_responses.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "chat_completions/convert/choice_from_open_responses.h"
#include "chat_completions/convert/response_from_open_responses.h"
#include "convert/append.h"
#include "de/describe.h"
#include "open_responses/stream_event_class.h"
#include "open_responses/usage.h"

namespace vantorel {

namespace {

using Converter = ChatCompletionsFromOpenResponsesStreamConverter;
using Chunks = Converter::Chunks;
using Event = OpenResponsesStreamEvent;
using FinishReason = ChatCompletionsFinishReason;
using TextField = ChatCompletionsStreamTextParts::Field;
using PartList = ChatCompletionsPartList;

constexpr std::string_view kChatCompletionsStreaming = "Chat Completions streaming";
constexpr std::string_view kNotInStreaming = "not supported in Chat Completions streaming";

// Calls `f(kind, item_id, call_id, name, text)` with the parts of a function or
// custom tool call item, which `f` may move from; `text` is the function's
// arguments or the custom tool's input. Other items give no chunk.
template <class F>
Chunks with_tool_call_item(OutputItem& item, F&& f) {
  if (auto* call = std::get_if<OutputItem::FunctionCall>(&item.value))
    return f(ChatCompletionsToolKind::Function, call->id, call->call_id, call->name,
             call->arguments);
  if (auto* call = std::get_if<OutputItem::CustomToolCall>(&item.value))
    return f(ChatCompletionsToolKind::Custom, call->id, call->call_id, call->name, call->input);
  return {};
}

template <class E>
ChatCompletionsStreamTextParts::Part content_part(const E& e, TextField field) {
  return {field, e.item_id, PartList::Content, e.content_index};
}

template <class E>
ChatCompletionsStreamTextParts::Part summary_part(const E& e) {
  return {TextField::Reasoning, e.item_id, PartList::Summary, e.summary_index};
}

// The text of a part the stream carries, the choice's text it goes into, and its
// name in a warning. Reasoning and summary text go into reasoning_content in
// whichever item they come.
struct CarriedText {
  TextField field;
  const std::string* text;
  std::string_view name;
};

std::optional<CarriedText> carried_text(const ContentPart& part) {
  return std::visit(
      [](const auto& p) -> std::optional<CarriedText> {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<T, ContentPart::OutputText>)
          return CarriedText{TextField::Content, &p.text, "output_text.text"};
        else if constexpr (std::is_same_v<T, ContentPart::Refusal>)
          return CarriedText{TextField::Refusal, &p.refusal, "refusal.refusal"};
        else if constexpr (std::is_same_v<T, ContentPart::SummaryText>)
          return CarriedText{TextField::Reasoning, &p.text, "summary_text.text"};
        else if constexpr (std::is_same_v<T, ContentPart::ReasoningText>)
          return CarriedText{TextField::Reasoning, &p.text, "reasoning_text.text"};
        else
          return std::nullopt;
      },
      part.value);
}

}  // namespace

// Every chunk reads the header fields as they are at the moment it is built.
ChatCompletionsStreamChunk Converter::chunk(ChatCompletionsStreamDelta delta,
                                            std::optional<FinishReason> finish_reason,
                                            std::optional<std::string> obfuscation) const {
  ChatCompletionsStreamChunk out =
      chat_completions_delta_chunk(header_, 0, std::move(delta), finish_reason);
  out.obfuscation = std::move(obfuscation);
  return out;
}

// The chunk for one delta, preceded by the role chunk when none was sent yet.
Chunks Converter::emit(ChatCompletionsStreamDelta delta, std::optional<FinishReason> finish_reason,
                       std::optional<std::string> obfuscation) {
  if (!header_seen_ && !missing_header_warned_) {
    missing_header_warned_ = true;
    warnings_.warn("response", WarningAction::Dropped,
                   "emitting Chat Completions stream chunk before response header was "
                   "observed; id/model/created may be unset");
  }
  Chunks out;
  out.reserve(2);
  if (!role_chunk_sent_) {
    role_chunk_sent_ = true;
    ChatCompletionsStreamDelta role;
    role.role = "assistant";
    out.push_back(chunk(std::move(role), std::nullopt, std::nullopt));
  }
  out.push_back(chunk(std::move(delta), finish_reason, std::move(obfuscation)));
  return out;
}

void Converter::observe_response_header(OpenResponsesResponse& response) {
  if (!header_seen_) {
    header_.id = std::move(response.id);
    header_.model = std::move(response.model);
    header_.created = response.created_at;
    header_seen_ = true;
  }
  if (response.service_tier)
    header_.service_tier =
        std::string(open_responses_service_tier_into_chat_completions(*response.service_tier));
}

// The status of the carried response decides the finish reason, not the kind of
// terminal event.
Chunks Converter::terminal(OpenResponsesResponse response) {
  observe_response_header(response);
  terminal_seen_ = true;
  // A chunk has no place for why the response failed; say so rather than lose it.
  if (response.error)
    warnings_.warn("error", WarningAction::Dropped,
                   std::string(kNotInStreaming) + ": " + response.error->code + ": " +
                       response.error->message);
  Chunks out = emit({}, open_responses_status_into_chat_completions_finish_reason(
                            response, tool_calls_.any_announced())
                            .value_or(FinishReason::Stop));
  if (response.usage) {
    ChatCompletionsStreamChunk usage_chunk = chat_completions_chunk(header_);
    usage_chunk.usage = open_responses_usage_into_chat_completions(*response.usage);
    out.push_back(std::move(usage_chunk));
  }
  return out;
}

Chunks Converter::error(const Event::Error& event) {
  warnings_.warn("error", WarningAction::Changed,
                 "Open Responses error event (" + (event.code ? *event.code : "unknown") +
                     ") surfaced as finish_reason=\"error\": " + event.message);
  terminal_seen_ = true;
  return emit({}, FinishReason::Error);
}

// Only a call opens anything: the texts of messages and reasoning arrive through
// their delta events.
Chunks Converter::output_item_added(OutputItem item) {
  if (chat_completions_choice_drops_item(item, kChatCompletionsStreaming, "output_item.type",
                                         warnings_))
    return {};
  return with_tool_call_item(item, [&](ChatCompletionsToolKind kind, const std::string& item_id,
                                       std::string& call_id, std::string& name, std::string& text) {
    return emit(tool_calls_.announced(kind, item_id, std::move(call_id), std::move(name),
                                      std::move(text), warnings_));
  });
}

// A finished item holds every part whole; what its parts' events did not send goes
// out now. The whole response leaves out the text of a message of another role.
Chunks Converter::output_item_done(OutputItem& item) {
  if (auto* message = std::get_if<OutputItem::Message>(&item.value)) {
    if (message->role != MessageRole::Assistant) return {};
    return content_parts_done(message->id, PartList::Content, message->content);
  }
  if (auto* reasoning = std::get_if<OutputItem::Reasoning>(&item.value)) {
    Chunks out = content_parts_done(reasoning->id, PartList::Summary, reasoning->summary);
    if (reasoning->content)
      append_moved(out, content_parts_done(reasoning->id, PartList::Content, *reasoning->content));
    return out;
  }
  return with_tool_call_item(
      item, [&](ChatCompletionsToolKind kind, const std::string& item_id, std::string& call_id,
                const std::string& name, const std::string& text) {
        Chunks out;
        for (ChatCompletionsStreamDelta& delta :
             tool_calls_.done(kind, item_id, std::move(call_id), name, text, warnings_))
          append_moved(out, emit(std::move(delta)));
        return out;
      });
}

// An argument or custom input delta: the chunk carries only this delta.
Chunks Converter::tool_call_delta(ChatCompletionsToolKind kind, const std::string& item_id,
                                  std::string text, std::optional<std::string> obfuscation) {
  return emit(tool_calls_.text_delta(kind, item_id, std::move(text), warnings_), std::nullopt,
              std::move(obfuscation));
}

// The whole arguments (or input) of a call's done event: the rest of what its deltas
// sent goes out as one more delta.
Chunks Converter::tool_call_text_done(ChatCompletionsToolKind kind, const std::string& item_id,
                                      const std::string& done) {
  std::optional<ChatCompletionsStreamDelta> rest =
      tool_calls_.text_done(kind, item_id, done, warnings_);
  if (!rest) return {};
  return emit(std::move(*rest));
}

// One piece of a part's text, emitted as it comes (an empty one too).
Chunks Converter::part_text(const TextPart& part, std::string text,
                            std::optional<std::string> obfuscation) {
  return emit(texts_.delta(part, std::move(text)), std::nullopt, std::move(obfuscation));
}

// A part's text whole, from its done event or its item's: the rest of what its deltas
// sent goes out as one more delta.
Chunks Converter::part_done(const TextPart& part, const std::string& done, std::string_view field) {
  std::optional<std::string> rest = texts_.rest(part, done, warnings_, field);
  if (!rest) return {};
  return part_text(part, std::move(*rest));
}

// A finished part of any kind; kinds that carry no text of the choice give nothing.
Chunks Converter::content_part_done(const std::string& item_id, PartList list, uint64_t index,
                                    const ContentPart& part) {
  const std::optional<CarriedText> carried = carried_text(part);
  if (!carried) return {};
  return part_done({carried->field, item_id, list, index}, *carried->text, carried->name);
}

Chunks Converter::content_parts_done(const std::string& item_id, PartList list,
                                     const std::vector<ContentPart>& parts) {
  Chunks out;
  for (size_t j = 0; j < parts.size(); ++j)
    append_moved(out, content_part_done(item_id, list, j, parts[j]));
  return out;
}

void Converter::warn_output_text_logprobs(const std::vector<LogProb>& logprobs) {
  if (!logprobs.empty())
    warnings_.warn("output_text.logprobs", WarningAction::Dropped, std::string(kNotInStreaming));
}

Chunks Converter::convert(OpenResponsesStreamEvent event) {
  // An unrecognised event is dropped without counting as seen.
  if (!std::holds_alternative<Event::Unknown>(event.value)) any_event_seen_ = true;
  // One overload per kind of recognised event; a kind left out does not compile.
  // The done events of parts are silent to a reader of the terminal response, but a
  // server may send a part's text only there: an exact overload takes them.
  return std::visit(
      overloaded{
          [&]<OpenResponsesHeaderEvent E>(E& e) -> Chunks {
            observe_response_header(e.response);
            return {};
          },
          [&]<OpenResponsesTerminalEvent E>(E& e) { return terminal(std::move(e.response)); },
          [&]<OpenResponsesSilentEvent E>(E&) { return Chunks{}; },
          [&](Event::OutputItemAdded& e) { return output_item_added(std::move(e.item)); },
          [&](Event::OutputItemDone& e) { return output_item_done(e.item); },
          [&](Event::ContentPartAdded& e) {
            // Only a part whose text the stream does not carry is lost.
            if (!carried_text(e.part))
              chat_completions_choice_drops_part(e.part, kChatCompletionsStreaming, warnings_);
            return Chunks{};
          },
          [&](Event::ContentPartDone& e) {
            return content_part_done(e.item_id, PartList::Content, e.content_index, e.part);
          },
          [&](Event::OutputTextDelta& e) {
            warn_output_text_logprobs(e.logprobs);
            return part_text(content_part(e, TextField::Content), std::move(e.delta),
                             std::move(e.obfuscation));
          },
          [&](Event::OutputTextDone& e) {
            warn_output_text_logprobs(e.logprobs);
            return part_done(content_part(e, TextField::Content), e.text, "output_text.text");
          },
          [&](Event::OutputTextAnnotationAdded& e) {
            if (e.annotation)
              warnings_.warn("annotation", WarningAction::Dropped, std::string(kNotInStreaming));
            return Chunks{};
          },
          [&](Event::RefusalDelta& e) {
            return part_text(content_part(e, TextField::Refusal), std::move(e.delta));
          },
          [&](Event::RefusalDone& e) {
            return part_done(content_part(e, TextField::Refusal), e.refusal, "refusal.refusal");
          },
          [&](Event::ReasoningDelta& e) {
            return part_text(content_part(e, TextField::Reasoning), std::move(e.delta),
                             std::move(e.obfuscation));
          },
          [&](Event::ReasoningDone& e) {
            return part_done(content_part(e, TextField::Reasoning), e.text, "reasoning_text.text");
          },
          [&](Event::ReasoningSummaryTextDelta& e) {
            return part_text(summary_part(e), std::move(e.delta), std::move(e.obfuscation));
          },
          [&](Event::ReasoningSummaryTextDone& e) {
            return part_done(summary_part(e), e.text, "summary_text.text");
          },
          [&](Event::ReasoningSummaryPartDone& e) {
            return content_part_done(e.item_id, PartList::Summary, e.summary_index, e.part);
          },
          [&](Event::FunctionCallArgumentsDelta& e) {
            return tool_call_delta(ChatCompletionsToolKind::Function, e.item_id, std::move(e.delta),
                                   std::move(e.obfuscation));
          },
          [&](Event::FunctionCallArgumentsDone& e) {
            return tool_call_text_done(ChatCompletionsToolKind::Function, e.item_id, e.arguments);
          },
          [&](Event::CustomToolCallInputDelta& e) {
            return tool_call_delta(ChatCompletionsToolKind::Custom, e.item_id, std::move(e.delta),
                                   std::move(e.obfuscation));
          },
          [&](Event::CustomToolCallInputDone& e) {
            return tool_call_text_done(ChatCompletionsToolKind::Custom, e.item_id, e.input);
          },
          [&](Event::Error& e) { return error(e); },
          [&](Event::Unknown&) {
            warnings_.warn("type", WarningAction::Dropped,
                           "unknown Open Responses stream event dropped");
            return Chunks{};
          },
      },
      event.value);
}

Chunks Converter::finish() {
  if (any_event_seen_ && !terminal_seen_)
    warnings_.warn("response", WarningAction::Dropped,
                   "stream ended without terminal Open Responses event; final Chat "
                   "Completions finish_reason was not emitted");
  return {};
}

}  // namespace vantorel

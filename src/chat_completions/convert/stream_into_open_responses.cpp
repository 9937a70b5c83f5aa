#include "chat_completions/convert/stream_into_open_responses.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "chat_completions/convert/response_into_open_responses.h"
#include "convert/item_id.h"
#include "de/write.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

namespace {

using Event = OpenResponsesStreamEvent;
using Kind = ChatCompletionsStreamToolKind;
using Converter = ChatCompletionsIntoOpenResponsesStreamConverter;

ContentPart output_text_part(std::string text) {
  return ContentPart{
      ContentPart::OutputText{.text = std::move(text), .annotations = {}, .logprobs = {}}};
}

ContentPart refusal_part(std::string refusal) {
  return ContentPart{ContentPart::Refusal{.refusal = std::move(refusal)}};
}

ContentPart summary_text_part(std::string text) {
  return ContentPart{ContentPart::SummaryText{.text = std::move(text)}};
}

// Items of a response that failed or stopped short did not finish either.
ItemStatus item_status_for(ResponseStatus status) {
  return status == ResponseStatus::Failed || status == ResponseStatus::Incomplete
             ? ItemStatus::Incomplete
             : ItemStatus::Completed;
}

ItemIdKind item_id_kind_of(Kind kind) {
  return kind == Kind::Custom ? ItemIdKind::CustomToolCall : ItemIdKind::FunctionCall;
}

// An empty upstream id hashes as no extra at all.
std::optional<std::string_view> extra_of(const std::string& call_id) {
  if (call_id.empty()) return std::nullopt;
  return std::string_view(call_id);
}

void append_events(Converter::Events& to, Converter::Events&& from) {
  for (auto& e : from) to.push_back(std::move(e));
}

}  // namespace

uint64_t Converter::next_sequence_number() { return next_sequence_number_++; }

void Converter::emit_header(Events& out) {
  OpenResponsesResponse header;
  header.id = response_id_;
  header.object = "response";
  header.created_at = created_;
  header.status = ResponseStatus::InProgress;
  header.model = model_;
  out.push_back(Event{Event::ResponseCreated{next_sequence_number(), header}});
  out.push_back(Event{Event::ResponseInProgress{next_sequence_number(), std::move(header)}});
}

void Converter::open_message_item(Events& out) {
  if (message_item_open_) return;
  message_item_open_ = true;
  message_output_index_ = next_output_index_++;
  message_item_id_ =
      generated_item_id(response_id_, ItemIdKind::Message, message_output_index_, std::nullopt);
  next_content_index_ = 0;
  text_buffer_.clear();
  refusal_buffer_.clear();
  text_part_open_ = false;
  refusal_part_open_ = false;
  out.push_back(
      Event{Event::OutputItemAdded{next_sequence_number(), message_output_index_,
                                   OutputItem{OutputItem::Message{.id = message_item_id_,
                                                                  .status = ItemStatus::InProgress,
                                                                  .role = MessageRole::Assistant,
                                                                  .content = {}}}}});
}

void Converter::close_message_item(Events& out, ResponseStatus status) {
  if (!message_item_open_) return;
  // The text part is listed first whichever part opened first.
  if (text_part_open_) {
    out.push_back(Event{Event::OutputTextDone{.sequence_number = next_sequence_number(),
                                              .item_id = message_item_id_,
                                              .output_index = message_output_index_,
                                              .content_index = text_content_index_,
                                              .text = text_buffer_,
                                              .logprobs = {}}});
    out.push_back(Event{Event::ContentPartDone{next_sequence_number(), message_item_id_,
                                               message_output_index_, text_content_index_,
                                               output_text_part(text_buffer_)}});
    message_parts_.push_back(output_text_part(std::move(text_buffer_)));
  }
  if (refusal_part_open_) {
    out.push_back(
        Event{Event::RefusalDone{next_sequence_number(), message_item_id_, message_output_index_,
                                 refusal_content_index_, refusal_buffer_}});
    out.push_back(Event{Event::ContentPartDone{next_sequence_number(), message_item_id_,
                                               message_output_index_, refusal_content_index_,
                                               refusal_part(refusal_buffer_)}});
    message_parts_.push_back(refusal_part(std::move(refusal_buffer_)));
  }
  OutputItem item{OutputItem::Message{.id = message_item_id_,
                                      .status = item_status_for(status),
                                      .role = MessageRole::Assistant,
                                      .content = std::exchange(message_parts_, {})}};
  output_items_.push_back(item);
  out.push_back(
      Event{Event::OutputItemDone{next_sequence_number(), message_output_index_, std::move(item)}});
  message_item_open_ = false;
  text_part_open_ = false;
  refusal_part_open_ = false;
  text_buffer_.clear();
  refusal_buffer_.clear();
  next_content_index_ = 0;
}

void Converter::close_reasoning_item(Events& out) {
  if (!reasoning_item_open_) return;
  out.push_back(Event{Event::ReasoningSummaryTextDone{next_sequence_number(), reasoning_item_id_,
                                                      reasoning_output_index_, summary_index_,
                                                      reasoning_buffer_}});
  out.push_back(Event{Event::ReasoningSummaryPartDone{next_sequence_number(), reasoning_item_id_,
                                                      reasoning_output_index_, summary_index_,
                                                      summary_text_part(reasoning_buffer_)}});
  std::vector<ContentPart> summary;
  summary.push_back(summary_text_part(std::move(reasoning_buffer_)));
  OutputItem item{OutputItem::Reasoning{.id = reasoning_item_id_,
                                        .summary = std::move(summary),
                                        .content = std::nullopt,
                                        .encrypted_content = std::nullopt}};
  output_items_.push_back(item);
  out.push_back(Event{
      Event::OutputItemDone{next_sequence_number(), reasoning_output_index_, std::move(item)}});
  reasoning_buffer_.clear();
  reasoning_item_open_ = false;
}

void Converter::apply_text(Events& out, std::string content) {
  close_reasoning_item(out);
  open_message_item(out);
  if (!text_part_open_) {
    text_part_open_ = true;
    text_content_index_ = next_content_index_++;
    out.push_back(Event{Event::ContentPartAdded{next_sequence_number(), message_item_id_,
                                                message_output_index_, text_content_index_,
                                                output_text_part({})}});
  }
  text_buffer_ += content;
  out.push_back(Event{Event::OutputTextDelta{.sequence_number = next_sequence_number(),
                                             .item_id = message_item_id_,
                                             .output_index = message_output_index_,
                                             .content_index = text_content_index_,
                                             .delta = std::move(content),
                                             .logprobs = {},
                                             .obfuscation = std::nullopt}});
}

void Converter::apply_refusal(Events& out, std::string refusal) {
  close_reasoning_item(out);
  open_message_item(out);
  if (!refusal_part_open_) {
    refusal_part_open_ = true;
    refusal_content_index_ = next_content_index_++;
    out.push_back(Event{Event::ContentPartAdded{next_sequence_number(), message_item_id_,
                                                message_output_index_, refusal_content_index_,
                                                refusal_part({})}});
  }
  refusal_buffer_ += refusal;
  out.push_back(
      Event{Event::RefusalDelta{next_sequence_number(), message_item_id_, message_output_index_,
                                refusal_content_index_, std::move(refusal)}});
}

void Converter::apply_reasoning(Events& out, std::string text) {
  // The message item was not cut short: it simply ends where reasoning begins.
  close_message_item(out, ResponseStatus::InProgress);
  if (!reasoning_item_open_) {
    reasoning_item_open_ = true;
    reasoning_output_index_ = next_output_index_++;
    reasoning_item_id_ = generated_item_id(response_id_, ItemIdKind::Reasoning,
                                           reasoning_output_index_, std::nullopt);
    summary_index_ = 0;
    out.push_back(Event{Event::OutputItemAdded{
        next_sequence_number(), reasoning_output_index_,
        OutputItem{OutputItem::Reasoning{.id = reasoning_item_id_,
                                         .summary = {},
                                         .content = std::nullopt,
                                         .encrypted_content = std::nullopt}}}});
    out.push_back(Event{Event::ReasoningSummaryPartAdded{next_sequence_number(), reasoning_item_id_,
                                                         reasoning_output_index_, summary_index_,
                                                         summary_text_part({})}});
  }
  reasoning_buffer_ += text;
  out.push_back(Event{Event::ReasoningSummaryTextDelta{.sequence_number = next_sequence_number(),
                                                       .item_id = reasoning_item_id_,
                                                       .output_index = reasoning_output_index_,
                                                       .summary_index = summary_index_,
                                                       .delta = std::move(text),
                                                       .obfuscation = std::nullopt}});
}

OutputItem Converter::tool_call_item(const ChatCompletionsStreamToolCallAccum& accum,
                                     ItemStatus status) const {
  if (accum.kind == Kind::Custom)
    return OutputItem{OutputItem::CustomToolCall{.id = accum.item_id,
                                                 .call_id = accum.call_id,
                                                 .name = accum.name,
                                                 .input = accum.text,
                                                 .status = status}};
  return OutputItem{OutputItem::FunctionCall{.id = accum.item_id,
                                             .call_id = accum.call_id,
                                             .name = accum.name,
                                             .arguments = accum.text,
                                             .status = status}};
}

void Converter::apply_tool_call(Events& out, ChatCompletionsStreamToolCall call, size_t position) {
  WarningContext::PathGuard path(warnings_,
                                 "choices[0].delta.tool_calls[" + std::to_string(position) + "]");

  const bool has_function = call.function.has_value();
  const bool has_custom = call.custom.has_value();
  auto infer_from_payload = [&] {
    if (has_function) {
      if (has_custom)
        warnings_.warn("tool_call", WarningAction::Changed,
                       "tool call delta contained both function and custom payloads; defaulted "
                       "to function payload");
      return Kind::Function;
    }
    return has_custom ? Kind::Custom : Kind::Unknown;
  };

  Kind delta_kind = Kind::Unknown;
  std::optional<Kind> explicit_type;
  if (!call.type) {
    delta_kind = infer_from_payload();
  } else if (*call.type == "function") {
    explicit_type = Kind::Function;
    delta_kind = Kind::Function;
    if (has_custom && !has_function) {
      delta_kind = Kind::Custom;
      warnings_.warn("type", WarningAction::Changed,
                     "tool call type=function carried only custom payload; inferred custom tool "
                     "call");
    }
  } else if (*call.type == "custom") {
    explicit_type = Kind::Custom;
    delta_kind = Kind::Custom;
  } else {
    warnings_.warn(
        "type", WarningAction::Changed,
        "unsupported tool call type '" + *call.type + "', inferred from payload when possible");
    delta_kind = infer_from_payload();
  }

  ChatCompletionsStreamToolCallAccum& accum = tool_calls_[call.index];
  if (call.id && !call.id->empty()) accum.call_id = std::move(*call.id);

  // A kind that cannot be told yet leaves only the id behind.
  if (accum.kind == Kind::Unknown) {
    if (delta_kind == Kind::Unknown) return;
    accum.kind = delta_kind;
  } else if (explicit_type && *explicit_type != accum.kind) {
    warnings_.warn("type", WarningAction::Changed,
                   "tool call type changed mid-stream; kept original type");
  }

  // A custom call also takes a function payload's fragments when its own are missing.
  std::optional<std::string>* name = nullptr;
  std::optional<std::string>* text = nullptr;
  if (accum.kind == Kind::Custom) {
    if (has_custom && call.custom->name && !call.custom->name->empty())
      name = &call.custom->name;
    else if (has_function)
      name = &call.function->name;
    if (has_custom && call.custom->input && !call.custom->input->empty())
      text = &call.custom->input;
    else if (has_function)
      text = &call.function->arguments;
  } else if (has_function) {
    name = &call.function->name;
    text = &call.function->arguments;
  }
  if (name && *name && !(*name)->empty()) accum.name += **name;
  const bool text_appended = text && *text && !(*text)->empty();
  if (text_appended) accum.text += **text;

  const bool was_announced = accum.announced;
  if (!accum.announced && !accum.name.empty() && !accum.call_id.empty()) {
    if (!accum.output_index) accum.output_index = next_output_index_++;
    if (accum.item_id.empty())
      accum.item_id = generated_item_id(response_id_, item_id_kind_of(accum.kind),
                                        *accum.output_index, extra_of(accum.call_id));
    accum.announced = true;
    out.push_back(Event{Event::OutputItemAdded{next_sequence_number(), *accum.output_index,
                                               tool_call_item(accum, ItemStatus::InProgress)}});
  }
  // Fragments from before the announcement travel inside the added item instead.
  if (was_announced && text_appended) {
    if (accum.kind == Kind::Custom)
      out.push_back(Event{Event::CustomToolCallInputDelta{.sequence_number = next_sequence_number(),
                                                          .item_id = accum.item_id,
                                                          .output_index = *accum.output_index,
                                                          .delta = std::move(**text),
                                                          .obfuscation = std::nullopt}});
    else
      out.push_back(
          Event{Event::FunctionCallArgumentsDelta{.sequence_number = next_sequence_number(),
                                                  .item_id = accum.item_id,
                                                  .output_index = *accum.output_index,
                                                  .delta = std::move(**text),
                                                  .obfuscation = std::nullopt}});
  }
}

void Converter::record_terminal(ChatCompletionsFinishReason reason) {
  ChatCompletionsStreamTerminal terminal;
  switch (reason) {
    case ChatCompletionsFinishReason::Stop:
    case ChatCompletionsFinishReason::ToolCalls:
      terminal.status = ResponseStatus::Completed;
      break;
    case ChatCompletionsFinishReason::Length:
      terminal.status = ResponseStatus::Incomplete;
      terminal.incomplete_reason = "max_output_tokens";
      break;
    case ChatCompletionsFinishReason::ContentFilter:
      terminal.status = ResponseStatus::Failed;
      terminal.error = OpenResponsesError{"content_filter", "blocked by content filter"};
      break;
    case ChatCompletionsFinishReason::Error:
      terminal.status = ResponseStatus::Failed;
      terminal.error =
          OpenResponsesError{"error", "chat completions stream ended with error finish_reason"};
      break;
  }
  recorded_terminal_ = std::move(terminal);
  phase_ = Phase::TerminalRecorded;
}

Converter::Events Converter::convert(ChatCompletionsStreamChunk chunk) {
  Events out;
  if (phase_ == Phase::NotStarted) {
    phase_ = Phase::Streaming;
    response_id_ = std::move(chunk.id);
    model_ = std::move(chunk.model);
    created_ = chunk.created;
    emit_header(out);
  }

  auto warn_once = [&](bool present, bool& warned, std::string_view field) {
    if (!present || warned) return;
    warned = true;
    warnings_.warn(field, WarningAction::Dropped, "not supported in Open Responses streaming");
  };
  warn_once(chunk.system_fingerprint.has_value(), system_fingerprint_warned_, "system_fingerprint");
  warn_once(chunk.service_tier.has_value(), service_tier_warned_, "service_tier");
  warn_once(chunk.obfuscation.has_value(), obfuscation_warned_, "obfuscation");

  const bool has_usage = chunk.usage.has_value();
  if (has_usage) last_usage_ = std::move(chunk.usage);

  if (chunk.choices.empty()) {
    // The usage chunk that trails the finish_reason chunk ends the stream.
    if (has_usage && recorded_terminal_) append_events(out, finalize());
    return out;
  }
  if (chunk.choices.size() > 1)
    warnings_.warn("choices", WarningAction::Dropped,
                   "multiple stream choices are not representable in Open Responses stream; only "
                   "the first choice was used");
  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs)
    warnings_.warn("choices[0].logprobs", WarningAction::Dropped,
                   "choice-level logprobs are not supported in Open Responses stream");
  ChatCompletionsStreamDelta& delta = choice.delta;
  if (delta.role && *delta.role != "assistant")
    warnings_.warn("choices[0].delta.role", WarningAction::Changed,
                   "non-assistant delta role is not valid in Open Responses stream and was "
                   "coerced to assistant");

  if (delta.content && !delta.content->empty()) apply_text(out, std::move(*delta.content));
  if (delta.refusal && !delta.refusal->empty()) apply_refusal(out, std::move(*delta.refusal));
  if (delta.reasoning_content && !delta.reasoning_content->empty())
    apply_reasoning(out, std::move(*delta.reasoning_content));
  if (delta.tool_calls) {
    close_message_item(out, ResponseStatus::InProgress);
    close_reasoning_item(out);
    size_t position = 0;
    for (auto& call : *delta.tool_calls) apply_tool_call(out, std::move(call), position++);
  }

  if (!choice.finish_reason) return out;
  record_terminal(*choice.finish_reason);
  if (last_usage_) append_events(out, finalize());
  return out;
}

Converter::Events Converter::finalize() {
  Events out;
  ChatCompletionsStreamTerminal terminal;
  if (recorded_terminal_) {
    terminal = std::move(*recorded_terminal_);
    recorded_terminal_.reset();
  } else {
    warnings_.warn("finish_reason", WarningAction::Dropped,
                   "stream finalized without explicit terminal finish_reason; emitted response "
                   "as incomplete");
    terminal.status = ResponseStatus::Incomplete;
    terminal.incomplete_reason = "stream_ended";
  }

  close_message_item(out, terminal.status);
  close_reasoning_item(out);
  const ItemStatus tool_status = item_status_for(terminal.status);

  std::map<uint32_t, ChatCompletionsStreamToolCallAccum> calls = std::exchange(tool_calls_, {});
  std::vector<std::pair<uint32_t, ChatCompletionsStreamToolCallAccum*>> order;
  order.reserve(calls.size());
  for (auto& [index, accum] : calls) {
    if (!accum.name.empty()) {
      if (!accum.output_index) accum.output_index = next_output_index_++;
      if (accum.item_id.empty())
        accum.item_id = generated_item_id(response_id_, item_id_kind_of(accum.kind),
                                          *accum.output_index, extra_of(accum.call_id));
    }
    order.emplace_back(index, &accum);
  }
  // Announced calls keep the order they were announced in; nameless ones go last.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const auto& x = a.second->output_index;
    const auto& y = b.second->output_index;
    if (x && y) return *x < *y;
    return x.has_value() && !y.has_value();
  });

  for (auto& [index, accum_ptr] : order) {
    ChatCompletionsStreamToolCallAccum& accum = *accum_ptr;
    if (accum.name.empty()) {
      WarningContext::PathGuard path(warnings_, "tool_calls[" + std::to_string(index) + "]");
      if (accum.kind == Kind::Custom)
        warnings_.warn("custom.name", WarningAction::Dropped,
                       "tool call finalized without a custom tool name");
      else
        warnings_.warn("function.name", WarningAction::Dropped,
                       "tool call finalized without a function name");
      continue;
    }
    const uint64_t output_index = *accum.output_index;
    if (!accum.announced)
      out.push_back(Event{Event::OutputItemAdded{next_sequence_number(), output_index,
                                                 tool_call_item(accum, ItemStatus::InProgress)}});
    if (accum.kind == Kind::Custom)
      out.push_back(Event{Event::CustomToolCallInputDone{next_sequence_number(), accum.item_id,
                                                         output_index, accum.text}});
    else
      out.push_back(Event{Event::FunctionCallArgumentsDone{next_sequence_number(), accum.item_id,
                                                           output_index, accum.text}});
    OutputItem item = tool_call_item(accum, tool_status);
    output_items_.push_back(item);
    out.push_back(
        Event{Event::OutputItemDone{next_sequence_number(), output_index, std::move(item)}});
  }

  std::optional<Usage> usage;
  if (std::optional<ChatCompletionsUsage> last = std::exchange(last_usage_, std::nullopt)) {
    chat_completions_usage_warn_unsupported_details(*last, warnings_, "usage");
    usage = chat_completions_usage_into_open_responses(*last);
  }

  OpenResponsesResponse response;
  response.id = response_id_;
  response.object = "response";
  response.created_at = created_;
  response.status = terminal.status;
  response.model = model_;
  response.output = std::exchange(output_items_, {});
  if (terminal.incomplete_reason)
    response.incomplete_details = IncompleteDetails{std::move(*terminal.incomplete_reason)};
  response.error = std::move(terminal.error);
  response.usage = std::move(usage);

  const uint64_t seq = next_sequence_number();
  switch (terminal.status) {
    case ResponseStatus::Failed:
      out.push_back(Event{Event::ResponseFailed{seq, std::move(response)}});
      break;
    case ResponseStatus::Incomplete:
      out.push_back(Event{Event::ResponseIncomplete{seq, std::move(response)}});
      break;
    default:
      out.push_back(Event{Event::ResponseCompleted{seq, std::move(response)}});
      break;
  }
  phase_ = Phase::Finalized;
  return out;
}

Converter::Events Converter::finish() {
  if (!recorded_terminal_ && (phase_ == Phase::NotStarted || phase_ == Phase::Finalized)) return {};
  return finalize();
}

ChatCompletionsStreamChunk Converter::read_event(JsonValue&& value) {
  return chat_completions_stream_chunk_from_json_value(std::move(value));
}

JsonValue Converter::write_event(const OutputEvent& event) {
  return open_responses_stream_event_to_json_value(event);
}

void Converter::write_event_text(const OutputEvent& event, std::string& out) {
  write_json_text(event, out);
}

}  // namespace vantorel

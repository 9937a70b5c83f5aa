#include "chat_completions/convert/stream_into_open_responses.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/response_into_open_responses.h"
#include "convert/item_id.h"
#include "de/write.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

namespace {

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

}  // namespace

void Converter::emit_header() {
  OpenResponsesResponse header;
  header.id = response_id_;
  header.object = "response";
  header.created_at = created_;
  header.status = ResponseStatus::InProgress;
  header.model = model_;
  events_.start_response(std::move(header));
}

void Converter::open_message_item() {
  if (events_.message_open()) return;
  events_.open_message(generated_item_id(response_id_, ItemIdKind::Message,
                                         events_.next_output_index(), std::nullopt));
  text_part_.reset();
  refusal_part_.reset();
}

void Converter::close_message_item(ResponseStatus status) {
  if (!events_.message_open()) return;
  // The text part is listed first whichever part opened first.
  if (text_part_) events_.finish_output_text(*text_part_);
  if (refusal_part_) events_.finish_refusal(*refusal_part_);
  events_.close_message(item_status_for(status));
  text_part_.reset();
  refusal_part_.reset();
}

void Converter::close_reasoning_item() {
  if (!events_.reasoning_open()) return;
  events_.finish_summary_part(0);
  events_.close_reasoning();
}

void Converter::apply_text(std::string content) {
  close_reasoning_item();
  open_message_item();
  if (!text_part_) text_part_ = events_.add_content_part(output_text_part({}));
  events_.output_text_delta(*text_part_, std::move(content));
}

void Converter::apply_refusal(std::string refusal) {
  close_reasoning_item();
  open_message_item();
  if (!refusal_part_) refusal_part_ = events_.add_content_part(refusal_part({}));
  events_.refusal_delta(*refusal_part_, std::move(refusal));
}

void Converter::apply_reasoning(std::string text) {
  // The message item was not cut short: it simply ends where reasoning begins.
  close_message_item(ResponseStatus::InProgress);
  if (!events_.reasoning_open()) {
    events_.open_reasoning(generated_item_id(response_id_, ItemIdKind::Reasoning,
                                             events_.next_output_index(), std::nullopt));
    events_.add_summary_part(summary_text_part({}));
  }
  events_.summary_text_delta(0, std::move(text));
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

void Converter::apply_tool_call(ChatCompletionsStreamToolCall call, size_t position) {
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
    if (!accum.output_index) accum.output_index = events_.take_output_index();
    if (accum.item_id.empty())
      accum.item_id = generated_item_id(response_id_, item_id_kind_of(accum.kind),
                                        *accum.output_index, extra_of(accum.call_id));
    accum.announced = true;
    events_.item_added(*accum.output_index, tool_call_item(accum, ItemStatus::InProgress));
  }
  // Fragments from before the announcement travel inside the added item instead.
  if (was_announced && text_appended) {
    if (accum.kind == Kind::Custom)
      events_.custom_tool_call_input_delta(accum.item_id, *accum.output_index, std::move(**text));
    else
      events_.function_call_arguments_delta(accum.item_id, *accum.output_index, std::move(**text));
  }
}

void Converter::record_terminal(ChatCompletionsFinishReason reason) {
  ChatCompletionsStreamTerminal terminal;
  terminal.status = chat_completions_finish_reason_into_open_responses_status(reason);
  if (auto details = chat_completions_finish_reason_into_open_responses_incomplete(reason))
    terminal.incomplete_reason = std::move(details->reason);
  // The failed terminal event names what failed it.
  if (reason == ChatCompletionsFinishReason::Error)
    terminal.error =
        OpenResponsesError{"error", "chat completions stream ended with error finish_reason"};
  recorded_terminal_ = std::move(terminal);
  phase_ = Phase::TerminalRecorded;
}

Converter::Events Converter::convert(ChatCompletionsStreamChunk chunk) {
  if (phase_ == Phase::NotStarted) {
    phase_ = Phase::Streaming;
    response_id_ = std::move(chunk.id);
    model_ = std::move(chunk.model);
    created_ = chunk.created;
    emit_header();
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
    if (has_usage && recorded_terminal_) end_response();
    return events_.take_events();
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

  if (delta.content && !delta.content->empty()) apply_text(std::move(*delta.content));
  if (delta.refusal && !delta.refusal->empty()) apply_refusal(std::move(*delta.refusal));
  if (delta.reasoning_content && !delta.reasoning_content->empty())
    apply_reasoning(std::move(*delta.reasoning_content));
  if (delta.tool_calls) {
    close_message_item(ResponseStatus::InProgress);
    close_reasoning_item();
    size_t position = 0;
    for (auto& call : *delta.tool_calls) apply_tool_call(std::move(call), position++);
  }

  if (choice.finish_reason) {
    record_terminal(*choice.finish_reason);
    if (last_usage_) end_response();
  }
  return events_.take_events();
}

Converter::Events Converter::finalize() {
  end_response();
  return events_.take_events();
}

void Converter::end_response() {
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

  close_message_item(terminal.status);
  close_reasoning_item();
  const ItemStatus tool_status = item_status_for(terminal.status);

  std::map<uint32_t, ChatCompletionsStreamToolCallAccum> calls = std::exchange(tool_calls_, {});
  std::vector<std::pair<uint32_t, ChatCompletionsStreamToolCallAccum*>> order;
  order.reserve(calls.size());
  for (auto& [index, accum] : calls) {
    if (!accum.name.empty()) {
      if (!accum.output_index) accum.output_index = events_.take_output_index();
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
      events_.item_added(output_index, tool_call_item(accum, ItemStatus::InProgress));
    events_.tool_call_done(output_index, tool_call_item(accum, tool_status));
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
  if (terminal.incomplete_reason)
    response.incomplete_details = IncompleteDetails{std::move(*terminal.incomplete_reason)};
  response.error = std::move(terminal.error);
  response.usage = std::move(usage);
  events_.finish_response(std::move(response));
  phase_ = Phase::Finalized;
}

Converter::Events Converter::finish() {
  if (!recorded_terminal_ && (phase_ == Phase::NotStarted || phase_ == Phase::Finalized)) return {};
  return finalize();
}

}  // namespace vantorel

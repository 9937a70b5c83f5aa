/*
 * Turns Chat Completions chunks into Open Responses stream events through a small state machine:
 * the first chunk fixes the response id, model and creation time and opens the response, and later
 * chunks stream text, refusal, reasoning and tool-call pieces into output items built by the event
 * builder. Message and reasoning items take turns, so each switch between them closes one item and
 * opens another. A finish_reason is only recorded; the response ends once usage is also known,
 * either on the trailing usage-only chunk or in finish(). Ending closes any open items, turns the
 * gathered tool calls into items, and emits the final response with status, incomplete details,
 * error and usage.
 */
#include "chat_completions/convert/stream_into_open_responses.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/response_into_open_responses.h"
#include "convert/item_id.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

namespace {

using Converter = ChatCompletionsIntoOpenResponsesStreamConverter;

// Empty part templates; the deltas that follow fill in their text.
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
  // Both InProgress and Completed map to Completed, which is why closing an item with InProgress
  // completes it.
  return status == ResponseStatus::Failed || status == ResponseStatus::Incomplete
             ? ItemStatus::Incomplete
             : ItemStatus::Completed;
}

}  // namespace

// The opening in-progress response carries only what the first chunk supplied; end_response
// repeats the same id, created time and model.
void Converter::emit_header() {
  OpenResponsesResponse header;
  header.id = response_id_;
  header.object = "response";
  header.created_at = created_;
  header.status = ResponseStatus::InProgress;
  header.model = model_;
  events_.start_response(std::move(header));
}

// Does nothing while a message is open, so consecutive text and refusal pieces share one item.
// Clearing both part indexes means a new message item starts its own parts.
void Converter::open_message_item() {
  if (events_.message_open()) return;
  events_.open_message(
      item_ids_.id(ItemIdKind::Message, events_.next_output_index(), std::nullopt));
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
  // A reasoning item only ever holds the single summary part that apply_reasoning adds, so index 0
  // is the only one to finish.
  if (!events_.reasoning_open()) return;
  events_.finish_summary_part(0);
  events_.close_reasoning();
}

void Converter::apply_text(std::string content) {
  // Reasoning followed by text yields two items in that order; the text part is created lazily on
  // the first non-empty content.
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
    events_.open_reasoning(
        item_ids_.id(ItemIdKind::Reasoning, events_.next_output_index(), std::nullopt));
    events_.add_summary_part(summary_text_part({}));
  }
  events_.summary_text_delta(0, std::move(text));
}

OutputItem Converter::tool_call_item(const ToolCall& call, ItemStatus status) {
  return chat_completions_tool_call_item(call.kind_or_function(), call.item_id,
                                         call.replaced_call_id.value_or(call.call_id), call.name,
                                         call.text, status);
}

void Converter::place_tool_call(ToolCall& call, uint32_t index) {
  // Calling this again keeps the output index, item id and call id the call already has.
  if (call.output_index) return;
  call.output_index = events_.take_output_index();
  call.item_id = chat_completions_tool_call_item_id(item_ids_, call.kind_or_function(),
                                                    *call.output_index, call.call_id);
  const std::string& sent =
      call_ids_.call(call.call_id, indexed("tool_calls", index) + ".id", warnings_);
  // The replacement is kept beside the original id, and tool_call_item sends the replacement.
  if (sent != call.call_id) call.replaced_call_id = sent;
}

void Converter::announce_tool_call(ToolCall& call, uint32_t index) {
  place_tool_call(call, index);
  events_.item_added(*call.output_index, tool_call_item(call, ItemStatus::InProgress));
}

void Converter::apply_tool_call(ChatCompletionsStreamToolCall& delta, size_t position) {
  auto [call, text] = tool_calls_.apply(delta, position, warnings_, announcer());
  // The delta event is addressed by the item id and output index that the call got when it was
  // placed.
  if (!text) return;
  if (call.kind_or_function() == ChatCompletionsToolKind::Custom)
    events_.custom_tool_call_input_delta(call.item_id, *call.output_index, std::move(*text));
  else
    events_.function_call_arguments_delta(call.item_id, *call.output_index, std::move(*text));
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
  // Only recorded here: the response ends once usage is known, or when finish() runs.
  recorded_terminal_ = std::move(terminal);
  phase_ = Phase::TerminalRecorded;
}

Converter::Events Converter::convert(ChatCompletionsStreamChunk chunk) {
  // Only the first chunk sets the response id, model and created time; later chunks' values are
  // ignored.
  if (phase_ == Phase::NotStarted) {
    phase_ = Phase::Streaming;
    response_id_ = std::move(chunk.id);
    item_ids_ = ItemIdSeed(response_id_);
    model_ = std::move(chunk.model);
    created_ = chunk.created;
    emit_header();
  }

  // Each of these fields is warned about at most once per stream, however many chunks carry it.
  auto warn_once = [&](bool present, bool& warned, std::string_view field) {
    if (!present || warned) return;
    warned = true;
    warnings_.warn(field, WarningAction::Dropped, "not supported in Open Responses streaming");
  };
  warn_once(chunk.system_fingerprint.has_value(), system_fingerprint_warned_, "system_fingerprint");
  warn_once(chunk.service_tier.has_value(), service_tier_warned_, "service_tier");
  warn_once(chunk.obfuscation.has_value(), obfuscation_warned_, "obfuscation");

  const bool has_usage = chunk.usage.has_value();
  // A later usage value replaces an earlier one; only the last one reaches the final response.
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
  // Only a warning is produced; the role is not read anywhere else here.
  if (delta.role && *delta.role != "assistant")
    warnings_.warn("choices[0].delta.role", WarningAction::Changed,
                   "non-assistant delta role is not valid in Open Responses stream and was "
                   "coerced to assistant");

  // Empty strings count as absent, so an empty content delta neither opens a message nor closes
  // reasoning.
  auto has_text = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  const bool content = has_text(delta.content);
  const bool refusal = has_text(delta.refusal);
  const bool reasoning = has_text(delta.reasoning_content);
  tool_calls_.chunk_text(delta, announcer());
  // Within one delta, content is applied before refusal and refusal before reasoning, so a delta
  // with both content and reasoning ends the message and then opens reasoning.
  if (content) apply_text(std::move(*delta.content));
  if (refusal) apply_refusal(std::move(*delta.refusal));
  if (reasoning) apply_reasoning(std::move(*delta.reasoning_content));
  if (delta.tool_calls) {
    // Tool calls end any open message or reasoning item as completed, so those items come before
    // the calls' items.
    close_message_item(ResponseStatus::InProgress);
    close_reasoning_item();
    // At most one event per call: the added item or a piece of its text.
    events_.expect_events(delta.tool_calls->size());
    size_t position = 0;
    for (auto& call : *delta.tool_calls) apply_tool_call(call, position++);
  }

  if (choice.finish_reason) {
    tool_calls_.finish_reason(announcer());
    record_terminal(*choice.finish_reason);
    // When usage came in this chunk or earlier, the stream ends now; otherwise a trailing
    // usage-only chunk or finish() ends it.
    if (last_usage_) end_response();
  }
  return events_.take_events();
}

void Converter::end_response() {
  ChatCompletionsStreamTerminal terminal;
  // Without a recorded finish_reason, the stream ended early: the response becomes incomplete with
  // reason "stream_ended", and any open items close as incomplete.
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

  // A call still waiting is announced below with the ones never announced.
  std::map<uint32_t, ToolCall> calls = tool_calls_.take();
  std::vector<std::pair<uint32_t, ToolCall*>> order;
  order.reserve(calls.size());
  // Up to three events per call: added, arguments done, item done.
  events_.expect_events(3 * calls.size() + 2);
  for (auto& [index, call] : calls) {
    // Placing every named call before sorting gives the calls never announced output indexes after
    // the announced ones, in ascending tool-call index.
    if (!call.name.empty()) place_tool_call(call, index);
    order.emplace_back(index, &call);
  }
  // Announced calls keep the order they were announced in; nameless ones go last.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const auto& x = a.second->output_index;
    const auto& y = b.second->output_index;
    // For example, if index 0 sits at output 3, index 1 is nameless and index 2 sits at output 2,
    // the order is 2, 0, 1.
    if (x && y) return *x < *y;
    return x.has_value() && !y.has_value();
  });

  for (auto& [index, call_ptr] : order) {
    ToolCall& call = *call_ptr;
    // A nameless call produces no item, only a warning under its tool_calls[index] path.
    if (call.name.empty()) {
      WarningContext::PathGuard path(warnings_, indexed("tool_calls", index));
      if (call.kind_or_function() == ChatCompletionsToolKind::Custom)
        warnings_.warn("custom.name", WarningAction::Dropped,
                       "tool call finalized without a custom tool name");
      else
        warnings_.warn("function.name", WarningAction::Dropped,
                       "tool call finalized without a function name");
      continue;
    }
    const uint64_t output_index = *call.output_index;
    // Output index is read first; announcing here reuses it, so every call that survives gets an
    // added event followed by its done event.
    if (!call.announced) announce_tool_call(call, index);
    events_.tool_call_done(output_index, tool_call_item(call, tool_status));
  }

  std::optional<Usage> usage;
  // std::exchange clears the stored usage, so it cannot be attached to a later response.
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
  // After this, finish() returns no events unless a new finish_reason is recorded.
  phase_ = Phase::Finalized;
}

Converter::Events Converter::finish() {
  // A stream that is still streaming without a terminal ends as incomplete; a recorded terminal
  // that is waiting for usage ends without it.
  if (!recorded_terminal_ && (phase_ == Phase::NotStarted || phase_ == Phase::Finalized)) return {};
  end_response();
  return events_.take_events();
}

}  // namespace vantorel

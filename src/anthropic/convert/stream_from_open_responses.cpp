#include "anthropic/convert/stream_from_open_responses.h"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "anthropic/convert/mappings.h"
#include "anthropic/convert/reasoning_thinking.h"
#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_usage.h"
#include "convert/done_text.h"

namespace vantorel {

namespace {

using Converter = AnthropicFromOpenResponsesStreamConverter;
using Event = AnthropicStreamEvent;
using Known = AnthropicKnownOutputContentBlock;
using Delta = AnthropicStreamDelta;
using OrEvent = OpenResponsesStreamEvent;

// A stream may also end before its response finished. A function call that was
// streamed waits for its result even when the terminal response lists no output.
std::optional<AnthropicStopReason> stop_reason_of(const OpenResponsesResponse& response,
                                                  bool function_call_streamed) {
  switch (response.status) {
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      return std::nullopt;
    case ResponseStatus::Completed:
      if (function_call_streamed) return AnthropicStopReason::ToolUse;
      [[fallthrough]];
    default:
      return anthropic_stop_reason(response);
  }
}

Event citation_delta(uint64_t index, Annotation annotation) {
  auto& url = std::get<AnnotationUrlCitation>(annotation.value);
  AnthropicCitationWebSearchResultLocation citation{"", "", std::move(url.title),
                                                    std::move(url.url)};
  return anthropic_block_delta(index,
                               Delta::CitationsDelta{AnthropicCitation{std::move(citation)}});
}

// The warning field of a text in a done item: "output_item.done.item.content[0].text".
std::string done_item_field(std::string_view list, size_t index, std::string_view key) {
  std::string field = "output_item.done.item.";
  field += indexed(list, index);
  field += '.';
  field += key;
  return field;
}

}  // namespace

uint64_t Converter::open_block(Events& out, AnthropicOutputContentBlock block, BlockKind kind) {
  const uint64_t index = blocks_.size();
  blocks_.push_back(Block{kind, false, {}});
  out.push_back(anthropic_block_start(index, std::move(block)));
  return index;
}

uint64_t Converter::text_block(uint64_t output_index, uint64_t content_index) const {
  const auto found = text_blocks_.find({output_index, content_index});
  return found != text_blocks_.end() ? found->second : latest_block();
}

std::optional<uint64_t> Converter::known_call_block(const std::string& item_id,
                                                    uint64_t output_index) const {
  if (!item_id.empty())
    if (const auto found = call_blocks_by_id_.find(item_id); found != call_blocks_by_id_.end())
      return found->second;
  const auto found = call_blocks_by_output_.find(output_index);
  if (found != call_blocks_by_output_.end()) return found->second;
  return std::nullopt;
}

uint64_t Converter::call_block(const std::string& item_id, uint64_t output_index) const {
  return known_call_block(item_id, output_index).value_or(latest_block());
}

// Text goes into a text block, argument text into a tool block; an open block of
// that kind keeps what it was sent.
void Converter::send(Events& out, uint64_t index, BlockKind kind, std::string text) {
  if (index < blocks_.size() && blocks_[index].kind == kind && !blocks_[index].stopped)
    blocks_[index].sent += text;
  if (kind == BlockKind::ToolUse)
    out.push_back(anthropic_block_delta(index, Delta::InputJsonDelta{std::move(text)}));
  else
    out.push_back(anthropic_block_delta(index, Delta::TextDelta{std::move(text)}));
}

// A part's done text: what its block was not yet sent goes in, then the block stops.
void Converter::finish_part(Events& out, uint64_t index, BlockKind kind, std::string_view done,
                            std::string_view field) {
  if (index < blocks_.size() && blocks_[index].kind == kind && !blocks_[index].stopped)
    if (auto rest = rest_of_done_text(blocks_[index].sent, done, warnings(), field))
      send(out, index, kind, std::move(*rest));
  stop_block(out, index);
}

// A block is stopped once: a client may act on its stop (run the tool).
void Converter::stop_block(Events& out, uint64_t index) {
  if (index < blocks_.size()) {
    Block& block = blocks_[index];
    if (block.stopped) return;
    block.stopped = true;
    block.sent = {};
  }
  out.push_back(anthropic_block_stop(index));
}

Converter::Events Converter::convert(OpenResponsesStreamEvent event) {
  Events out;
  std::visit(
      [&]<class T>(T& e) {
        if constexpr (std::is_same_v<T, OrEvent::ResponseCreated>) {
          message_start(out, e.response);
        } else if constexpr (std::is_same_v<T, OrEvent::ResponseCompleted> ||
                             std::is_same_v<T, OrEvent::ResponseFailed> ||
                             std::is_same_v<T, OrEvent::ResponseIncomplete>) {
          terminal(out, e.response);
        } else if constexpr (std::is_same_v<T, OrEvent::OutputItemAdded>) {
          item_added(out, std::move(e.item), e.output_index);
        } else if constexpr (std::is_same_v<T, OrEvent::OutputItemDone>) {
          item_done(out, std::move(e.item), e.output_index);
        } else if constexpr (std::is_same_v<T, OrEvent::ContentPartAdded>) {
          if (std::holds_alternative<ContentPart::OutputText>(e.part.value) ||
              std::holds_alternative<ContentPart::Refusal>(e.part.value))
            text_blocks_[{e.output_index, e.content_index}] =
                open_block(out, anthropic_known_block(Known::Text{}), BlockKind::Text);
        } else if constexpr (std::is_same_v<T, OrEvent::ContentPartDone>) {
          content_part_done(out, e.part, e.output_index, e.content_index);
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDelta> ||
                             std::is_same_v<T, OrEvent::RefusalDelta>) {
          send(out, text_block(e.output_index, e.content_index), BlockKind::Text,
               std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextAnnotationAdded>) {
          if (e.annotation)
            out.push_back(citation_delta(text_block(e.output_index, e.content_index),
                                         std::move(*e.annotation)));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDone>) {
          finish_part(out, text_block(e.output_index, e.content_index), BlockKind::Text, e.text,
                      "output_text.done.text");
        } else if constexpr (std::is_same_v<T, OrEvent::RefusalDone>) {
          finish_part(out, text_block(e.output_index, e.content_index), BlockKind::Text, e.refusal,
                      "refusal.done.refusal");
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDelta>) {
          send(out, call_block(e.item_id, e.output_index), BlockKind::ToolUse, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDone>) {
          finish_part(out, call_block(e.item_id, e.output_index), BlockKind::ToolUse, e.arguments,
                      "function_call_arguments.done.arguments");
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningDelta>) {
          reasoning_text_delta(out, e.content_index, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningDone>) {
          send_thinking_rest(
              out, reasoning_text_rest(e.content_index, e.text, "reasoning_text.done.text"));
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningSummaryTextDelta>) {
          summary_delta(out, e.summary_index, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningSummaryTextDone>) {
          send_thinking_rest(
              out, summary_rest(e.summary_index, e.text, "reasoning_summary_text.done.text"));
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningSummaryPartDone>) {
          if (const std::string* text = reasoning_summary_part_text(e.part))
            send_thinking_rest(
                out, summary_rest(e.summary_index, *text, "reasoning_summary_part.done.part.text"));
        } else if constexpr (std::is_same_v<T, OrEvent::Keepalive>) {
          out.push_back(Event{Event::Ping{}});
        } else if constexpr (std::is_same_v<T, OrEvent::Error>) {
          ended_ = true;
          if (e.param)
            warnings().warn("error.param", WarningAction::Dropped,
                            "Anthropic error events have no `param` field");
          out.push_back(Event{Event::Error{
              AnthropicStreamError{e.code.value_or("api_error"), std::move(e.message)}}});
        } else if constexpr (std::is_same_v<T, OrEvent::Unknown>) {
          warnings().warn("type", WarningAction::Dropped,
                          "unknown Open Responses stream event dropped");
        }
        // Every other event says nothing an Anthropic client needs.
      },
      event.value);
  return out;
}

// A stream cut before its terminal event leaves its message unfinished, but what
// it did send is whole: every block left open stops, then each search done while
// an earlier one was still open is given as the terminal would give it. A search
// never done gives no more than the block it opened. After a terminal or error
// event the stream said its last word, and nothing follows.
Converter::Events Converter::finish() {
  Events out;
  if (std::exchange(ended_, true)) return out;
  for (uint64_t index = 0; index < blocks_.size(); ++index)
    if (!blocks_[index].stopped) stop_block(out, index);
  // Only the first waiting search can have a block, and it is not done.
  while (!web_searches_.empty()) {
    if (web_searches_.front().done) {
      give_first_web_search(out);
    } else {
      web_searches_.pop_front();
      ++web_searches_given_;
    }
  }
  return out;
}

// Each response.created gives its own message_start; the state is not touched.
void Converter::message_start(Events& out, const OpenResponsesResponse& response) {
  AnthropicResponse message;
  message.usage = anthropic_usage_or_default(response.usage, warnings());
  if (response.service_tier)
    message.service_tier =
        anthropic_service_tier_from_open_responses(*response.service_tier, warnings());
  message.id = response.id;
  message.type = "message";
  message.role = AnthropicRole::Assistant;
  message.model = response.model;
  out.push_back(Event{Event::MessageStart{std::move(message)}});
}

// An error ends the stream as one Anthropic error event, and so does a failed
// response that names none: a failure is not a normal stop. Open blocks are
// left as they are.
void Converter::terminal(Events& out, const OpenResponsesResponse& response) {
  ended_ = true;
  if (response.error) {
    out.push_back(
        Event{Event::Error{AnthropicStreamError{response.error->code, response.error->message}}});
    return;
  }
  if (response.status == ResponseStatus::Failed) {
    out.push_back(Event{Event::Error{AnthropicStreamError{"api_error", "response failed"}}});
    return;
  }
  give_waiting_web_searches(out, response);
  // Anthropic clients require usage on the message_delta; one made up holds only
  // the output count.
  AnthropicMessageDeltaUsage usage =
      message_delta_usage(anthropic_usage_or_default(response.usage, warnings()));
  if (!response.usage) usage.input_tokens.reset();
  out.push_back(Event{Event::MessageDelta{
      AnthropicMessageDelta{stop_reason_of(response, function_call_streamed_), std::nullopt},
      usage}});
  out.push_back(Event{Event::MessageStop{}});
}

void Converter::item_added(Events& out, OutputItem item, uint64_t output_index) {
  std::visit(
      [&]<class T>(T& it) {
        if constexpr (std::is_same_v<T, OutputItem::FunctionCall>) {
          open_tool_block(out, it, output_index);
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          // A thinking block left open by an earlier item is abandoned.
          reasoning_ = Reasoning{};
          if (!it.summary.empty()) {
            reasoning_->has_summary = true;
            reasoning_->block = open_block(out, anthropic_known_block(Known::Thinking{}));
          }
        } else if constexpr (std::is_same_v<T, OutputItem::WebSearchCall>) {
          web_search_added(out, std::move(it));
        } else if constexpr (std::is_same_v<T, OutputItem::CustomToolCall>) {
          warnings().warn(tag_of<OutputItem, T>, WarningAction::Dropped,
                          "custom tool calls are not supported in Anthropic");
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchCall> ||
                             std::is_same_v<T, OutputItem::ToolSearchOutput>) {
          constexpr std::string_view kind = tag_of<OutputItem, T>;
          warnings().warn(kind, WarningAction::Dropped,
                          std::string(kind) + " is not supported in Anthropic streaming");
        } else if constexpr (std::is_same_v<T, OutputItem::Unknown>) {
          warnings().warn("output_item.type", WarningAction::Dropped,
                          "unknown Open Responses output item dropped");
        }
        // Messages and tool outputs open nothing: their parts do.
      },
      item.value);
}

void Converter::item_done(Events& out, OutputItem item, uint64_t output_index) {
  if (const auto* message = std::get_if<OutputItem::Message>(&item.value))
    message_done(out, *message, output_index);
  else if (auto* call = std::get_if<OutputItem::FunctionCall>(&item.value))
    function_call_done(out, *call, output_index);
  else if (auto* reasoning = std::get_if<OutputItem::Reasoning>(&item.value))
    reasoning_done(out, std::move(*reasoning));
  else if (auto* search = std::get_if<OutputItem::WebSearchCall>(&item.value))
    web_search_done(out, std::move(*search));
}

// Only a part whose block is known is finished here: a part that was never
// announced waits for its item's done.
void Converter::content_part_done(Events& out, const ContentPart& part, uint64_t output_index,
                                  uint64_t content_index) {
  const auto found = text_blocks_.find({output_index, content_index});
  if (const auto* text = std::get_if<ContentPart::OutputText>(&part.value)) {
    if (found != text_blocks_.end())
      finish_part(out, found->second, BlockKind::Text, text->text, "content_part.done.part.text");
  } else if (const auto* refusal = std::get_if<ContentPart::Refusal>(&part.value)) {
    if (found != text_blocks_.end())
      finish_part(out, found->second, BlockKind::Text, refusal->refusal,
                  "content_part.done.part.refusal");
  } else if (const auto* reasoning = std::get_if<ContentPart::ReasoningText>(&part.value)) {
    send_thinking_rest(
        out, reasoning_text_rest(content_index, reasoning->text, "content_part.done.part.text"));
  }
}

// Each text or refusal part ends as its own text block, as in a whole response:
// an announced one gets the rest of its text, one never announced opens whole.
void Converter::message_done(Events& out, const OutputItem::Message& item, uint64_t output_index) {
  for (size_t j = 0; j < item.content.size(); ++j) {
    const ContentPart& part = item.content[j];
    const auto* text = std::get_if<ContentPart::OutputText>(&part.value);
    const auto* refusal = std::get_if<ContentPart::Refusal>(&part.value);
    if (!text && !refusal) continue;
    const std::string& whole = text ? text->text : refusal->refusal;
    const auto found = text_blocks_.find({output_index, j});
    if (found != text_blocks_.end()) {
      finish_part(out, found->second, BlockKind::Text, whole,
                  done_item_field("content", j, text ? "text" : "refusal"));
      continue;
    }
    const uint64_t index = open_block(out, anthropic_known_block(Known::Text{}), BlockKind::Text);
    text_blocks_[{output_index, j}] = index;
    if (!whole.empty()) send(out, index, BlockKind::Text, whole);
    if (text)
      for (const Annotation& annotation : text->annotations)
        out.push_back(citation_delta(index, annotation));
    stop_block(out, index);
  }
}

void Converter::function_call_done(Events& out, OutputItem::FunctionCall& item,
                                   uint64_t output_index) {
  if (const auto index = known_call_block(item.id, output_index))
    finish_part(out, *index, BlockKind::ToolUse, item.arguments, "output_item.done.item.arguments");
  else
    stop_block(out, open_tool_block(out, item, output_index));
}

// Arguments that came whole with the item are sent at once.
uint64_t Converter::open_tool_block(Events& out, OutputItem::FunctionCall& item,
                                    uint64_t output_index) {
  const uint64_t index =
      open_block(out,
                 anthropic_known_block(Known::ToolUse{std::move(item.call_id), std::move(item.name),
                                                      JsonValue(JsonObject{})}),
                 BlockKind::ToolUse);
  function_call_streamed_ = true;
  call_blocks_by_output_[output_index] = index;
  if (!item.id.empty()) call_blocks_by_id_[std::move(item.id)] = index;
  if (!item.arguments.empty()) send(out, index, BlockKind::ToolUse, std::move(item.arguments));
  return index;
}

// ---- Thinking blocks: at most one per reasoning item; its summary parts and its
// reasoning text flow into it. Thinking outside a reasoning item is dropped.

void Converter::send_thinking(Events& out, std::string text) {
  if (!reasoning_->block)
    reasoning_->block = open_block(out, anthropic_known_block(Known::Thinking{}));
  out.push_back(anthropic_block_delta(*reasoning_->block, Delta::ThinkingDelta{std::move(text)}));
}

void Converter::send_thinking_rest(Events& out, std::string rest) {
  if (!rest.empty()) send_thinking(out, std::move(rest));
}

// A summary part not seen before owes the line feed that separates it from the
// parts before it.
Converter::PartText& Converter::summary_part(uint64_t summary_index) {
  reasoning_->has_summary = true;
  auto [part, added] = reasoning_->summary.try_emplace(summary_index);
  if (added && reasoning_->summary.size() > 1) ++reasoning_->separators_owed;
  return part->second;
}

void Converter::prepend_owed_separators(std::string& text) {
  if (reasoning_->separators_owed)
    text.insert(0, std::exchange(reasoning_->separators_owed, 0), reasoning_summary_separator);
}

void Converter::summary_delta(Events& out, uint64_t summary_index, std::string delta) {
  if (!reasoning_) return;
  summary_part(summary_index).sent += delta;
  prepend_owed_separators(delta);
  send_thinking(out, std::move(delta));
}

void Converter::reasoning_text_delta(Events& out, uint64_t content_index, std::string delta) {
  if (!reasoning_ || reasoning_->has_summary) return;
  reasoning_->text[content_index].sent += delta;
  send_thinking(out, std::move(delta));
}

// What a part's done text adds to the thinking, once per part.
std::string Converter::done_rest(PartText& part, std::string_view done, std::string_view field) {
  if (part.done) return {};
  part.done = true;
  return rest_of_done_text(part.sent, done, warnings(), field).value_or("");
}

std::string Converter::summary_rest(uint64_t summary_index, std::string_view done,
                                    std::string_view field) {
  if (!reasoning_) return {};
  std::string rest = done_rest(summary_part(summary_index), done, field);
  prepend_owed_separators(rest);
  return rest;
}

std::string Converter::reasoning_text_rest(uint64_t content_index, std::string_view done,
                                           std::string_view field) {
  if (!reasoning_ || reasoning_->has_summary) return {};
  return done_rest(reasoning_->text[content_index], done, field);
}

// The done item restates every part: what its parts did not send goes out as one
// delta. Its block is what the item carries, as in a whole response: thinking,
// also when its text came only with it, redacted thinking for encrypted content
// alone, or nothing.
void Converter::reasoning_done(Events& out, OutputItem::Reasoning item) {
  if (!reasoning_) return;
  if (!item.summary.empty()) reasoning_->has_summary = true;
  std::string rest;
  for (size_t j = 0; j < item.summary.size(); ++j)
    if (const std::string* text = reasoning_summary_part_text(item.summary[j]))
      rest += summary_rest(j, *text, done_item_field("summary", j, "text"));
  if (item.content)
    for (size_t j = 0; j < item.content->size(); ++j)
      if (const auto* text = std::get_if<ContentPart::ReasoningText>(&(*item.content)[j].value))
        rest += reasoning_text_rest(j, text->text, done_item_field("content", j, "text"));
  std::optional<uint64_t> index = std::exchange(reasoning_, std::nullopt)->block;
  AnthropicReasoningContent carried = anthropic_reasoning_content(std::move(item));
  // A thinking block already opened stays thinking, whatever the done item restates.
  if (index && !carried.thinking) carried.thinking.emplace();
  std::optional<Known> block = anthropic_thinking_block<Known>(std::move(carried), warnings());
  if (!block) return;
  auto* thinking = std::get_if<Known::Thinking>(&block->value);
  if (!thinking) {
    stop_block(out, open_block(out, AnthropicOutputContentBlock{std::move(*block)}));
    return;
  }
  if (!index) index = open_block(out, anthropic_known_block(Known::Thinking{}));
  if (!rest.empty())
    out.push_back(anthropic_block_delta(*index, Delta::ThinkingDelta{std::move(rest)}));
  if (!thinking->signature.empty())
    out.push_back(
        anthropic_block_delta(*index, Delta::SignatureDelta{std::move(thinking->signature)}));
  stop_block(out, *index);
}

}  // namespace vantorel

#include "anthropic/convert/stream_from_open_responses.h"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "anthropic/convert/from_open_responses_parts.h"
#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_usage.h"

namespace vantorel {

namespace {

using Converter = AnthropicFromOpenResponsesStreamConverter;
using Event = AnthropicStreamEvent;
using Known = AnthropicKnownOutputContentBlock;
using Delta = AnthropicStreamDelta;
using OrEvent = OpenResponsesStreamEvent;

// A stream may also end before its response finished.
std::optional<AnthropicStopReason> stop_reason_of(const OpenResponsesResponse& response) {
  switch (response.status) {
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      return std::nullopt;
    default:
      return anthropic_stop_reason(response);
  }
}

}  // namespace

uint64_t Converter::open_block(Events& out, AnthropicOutputContentBlock block) {
  const uint64_t index = blocks_.size();
  blocks_.emplace_back();
  out.push_back(anthropic_block_start(index, std::move(block)));
  return index;
}

uint64_t Converter::text_block(uint64_t output_index, uint64_t content_index) const {
  const auto found = text_blocks_.find({output_index, content_index});
  return found != text_blocks_.end() ? found->second : latest_block();
}

uint64_t Converter::call_block(const std::string& item_id, uint64_t output_index) const {
  if (!item_id.empty())
    if (const auto found = call_blocks_by_id_.find(item_id); found != call_blocks_by_id_.end())
      return found->second;
  const auto found = call_blocks_by_output_.find(output_index);
  return found != call_blocks_by_output_.end() ? found->second : latest_block();
}

// A block is stopped once: a client may act on its stop (run the tool).
void Converter::stop_block(Events& out, uint64_t index) {
  if (index < blocks_.size()) {
    Block& block = blocks_[index];
    if (block.stopped) return;
    block.stopped = true;
    block.sent_arguments = {};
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
          item_done(out, std::move(e.item));
        } else if constexpr (std::is_same_v<T, OrEvent::ContentPartAdded>) {
          if (std::holds_alternative<ContentPart::OutputText>(e.part.value) ||
              std::holds_alternative<ContentPart::Refusal>(e.part.value))
            text_blocks_[{e.output_index, e.content_index}] =
                open_block(out, anthropic_known_block(Known::Text{}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDelta> ||
                             std::is_same_v<T, OrEvent::RefusalDelta>) {
          out.push_back(anthropic_block_delta(text_block(e.output_index, e.content_index),
                                              Delta::TextDelta{std::move(e.delta)}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextAnnotationAdded>) {
          if (!e.annotation) return;
          auto& url = std::get<AnnotationUrlCitation>(e.annotation->value);
          AnthropicCitationWebSearchResultLocation citation{"", "", std::move(url.title),
                                                            std::move(url.url)};
          out.push_back(
              anthropic_block_delta(text_block(e.output_index, e.content_index),
                                    Delta::CitationsDelta{AnthropicCitation{std::move(citation)}}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDone> ||
                             std::is_same_v<T, OrEvent::RefusalDone>) {
          stop_block(out, text_block(e.output_index, e.content_index));
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDelta>) {
          arguments_delta(out, call_block(e.item_id, e.output_index), std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDone>) {
          arguments_done(out, call_block(e.item_id, e.output_index), e.arguments);
        } else if constexpr (std::is_same_v<T, OrEvent::ReasoningDelta> ||
                             std::is_same_v<T, OrEvent::ReasoningSummaryTextDelta>) {
          thinking_delta(out, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::Keepalive>) {
          out.push_back(Event{Event::Ping{}});
        } else if constexpr (std::is_same_v<T, OrEvent::Error>) {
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
  if (response.error) {
    out.push_back(
        Event{Event::Error{AnthropicStreamError{response.error->code, response.error->message}}});
    return;
  }
  if (response.status == ResponseStatus::Failed) {
    out.push_back(Event{Event::Error{AnthropicStreamError{"api_error", "response failed"}}});
    return;
  }
  // Anthropic clients require usage on the message_delta; one made up holds only
  // the output count.
  AnthropicMessageDeltaUsage usage =
      message_delta_usage(anthropic_usage_or_default(response.usage, warnings()));
  if (!response.usage) usage.input_tokens.reset();
  out.push_back(Event{
      Event::MessageDelta{AnthropicMessageDelta{stop_reason_of(response), std::nullopt}, usage}});
  out.push_back(Event{Event::MessageStop{}});
}

void Converter::item_added(Events& out, OutputItem item, uint64_t output_index) {
  std::visit(
      [&]<class T>(T& it) {
        if constexpr (std::is_same_v<T, OutputItem::FunctionCall>) {
          const uint64_t index = open_block(
              out, anthropic_known_block(Known::ToolUse{std::move(it.call_id), std::move(it.name),
                                                        JsonValue(JsonObject{})}));
          blocks_[index].tool_use = true;
          call_blocks_by_output_[output_index] = index;
          if (!it.id.empty()) call_blocks_by_id_[std::move(it.id)] = index;
          // Arguments that came whole with the item are sent once, right away.
          if (!it.arguments.empty()) arguments_delta(out, index, std::move(it.arguments));
        } else if constexpr (std::is_same_v<T, OutputItem::Reasoning>) {
          reasoning_item_open_ = true;
          thinking_block_open_ = thinking_block_started_ = false;
          thinking_block_index_.reset();
          if (!it.summary.empty()) open_thinking_block(out);
        } else if constexpr (std::is_same_v<T, OutputItem::WebSearchCall>) {
          web_search_block_index_ = open_block(
              out, anthropic_known_block(Known::ServerToolUse{
                       std::move(it.id), std::string(AnthropicConversionContext::web_search_type),
                       JsonValue(JsonObject{}), std::nullopt}));
        } else if constexpr (std::is_same_v<T, OutputItem::CustomToolCall>) {
          warnings().warn("custom_tool_call", WarningAction::Dropped,
                          "custom tool calls are not supported in Anthropic");
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchCall>) {
          warnings().warn("tool_search_call", WarningAction::Dropped,
                          "tool_search_call is not supported in Anthropic streaming");
        } else if constexpr (std::is_same_v<T, OutputItem::ToolSearchOutput>) {
          warnings().warn("tool_search_output", WarningAction::Dropped,
                          "tool_search_output is not supported in Anthropic streaming");
        } else if constexpr (std::is_same_v<T, OutputItem::Unknown>) {
          warnings().warn("output_item.type", WarningAction::Dropped,
                          "unknown Open Responses output item dropped");
        }
        // Messages and tool outputs open nothing: their parts do.
      },
      item.value);
}

void Converter::item_done(Events& out, OutputItem item) {
  if (const auto* reasoning = std::get_if<OutputItem::Reasoning>(&item.value))
    reasoning_done(out, *reasoning);
  else if (const auto* search = std::get_if<OutputItem::WebSearchCall>(&item.value))
    web_search_done(out, *search);
}

void Converter::arguments_delta(Events& out, uint64_t index, std::string delta) {
  if (index < blocks_.size() && blocks_[index].tool_use && !blocks_[index].stopped)
    blocks_[index].sent_arguments += delta;
  out.push_back(anthropic_block_delta(index, Delta::InputJsonDelta{std::move(delta)}));
}

// The done event's arguments are what the call's block must hold: only the part
// not yet sent into that block goes out, and arguments that contradict what was
// sent are dropped.
void Converter::arguments_done(Events& out, uint64_t index, const std::string& arguments) {
  if (index < blocks_.size() && blocks_[index].tool_use && !blocks_[index].stopped) {
    const std::string& sent = blocks_[index].sent_arguments;
    if (arguments.size() > sent.size() && arguments.starts_with(sent)) {
      out.push_back(
          anthropic_block_delta(index, Delta::InputJsonDelta{arguments.substr(sent.size())}));
    } else if (!sent.starts_with(arguments)) {
      warnings().warn("function_call_arguments.done", WarningAction::Dropped,
                      "inline tool call arguments conflicted with previously emitted argument "
                      "deltas");
    }
  }
  stop_block(out, index);
}

// ---- Thinking blocks: at most one per reasoning item.

void Converter::open_thinking_block(Events& out) {
  thinking_block_index_ = open_block(out, anthropic_known_block(Known::Thinking{}));
  thinking_block_open_ = thinking_block_started_ = true;
}

void Converter::thinking_delta(Events& out, std::string text) {
  if (reasoning_item_open_ && !thinking_block_started_)
    open_thinking_block(out);
  else if (!thinking_block_open_ || !thinking_block_index_)
    return;
  out.push_back(
      anthropic_block_delta(*thinking_block_index_, Delta::ThinkingDelta{std::move(text)}));
}

// A reasoning item whose text came only with its done item still gives a
// thinking block, as the whole response would; redacted thinking is for an
// item with no summary at all.
void Converter::reasoning_done(Events& out, const OutputItem::Reasoning& item) {
  if (!reasoning_item_open_) return;
  const bool started = thinking_block_started_;
  reasoning_item_open_ = thinking_block_open_ = thinking_block_started_ = false;
  std::optional<uint64_t> index = std::exchange(thinking_block_index_, std::nullopt);
  const std::optional<std::string>& encrypted = item.encrypted_content;
  if (!started && !item.summary.empty()) {
    index = open_block(out, anthropic_known_block(Known::Thinking{}));
    std::string text = reasoning_summary_text(item.summary);
    if (!text.empty())
      out.push_back(anthropic_block_delta(*index, Delta::ThinkingDelta{std::move(text)}));
  }
  if (index) {
    if (encrypted && !encrypted->empty())
      out.push_back(anthropic_block_delta(*index, Delta::SignatureDelta{*encrypted}));
    stop_block(out, *index);
  } else if (encrypted && !encrypted->empty()) {
    stop_block(out, open_block(out, anthropic_known_block(Known::RedactedThinking{*encrypted})));
  } else if (encrypted) {
    warnings().warn("reasoning.encrypted_content", WarningAction::Dropped,
                    "redacted reasoning is missing encrypted_content");
  } else {
    warnings().warn("reasoning", WarningAction::Dropped, "empty reasoning item");
  }
}

// ---- Web search: the query closes the server tool block, the results follow
// as their own block.

void Converter::web_search_done(Events& out, const OutputItem::WebSearchCall& item) {
  if (!web_search_block_index_) return;
  const uint64_t search = *std::exchange(web_search_block_index_, std::nullopt);
  out.push_back(anthropic_block_delta(
      search, Delta::InputJsonDelta{web_search_query_json(web_search_call_query(item))}));
  stop_block(out, search);
  stop_block(out, open_block(out, anthropic_known_block(Known::WebSearchToolResult{
                                      item.id, web_search_call_results(item)})));
}

}  // namespace vantorel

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

// A stream also ends failed (the turn ended) or not finished at all.
std::optional<AnthropicStopReason> stop_reason_of(const OpenResponsesResponse& response) {
  switch (response.status) {
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued:
      return std::nullopt;
    case ResponseStatus::Failed:
      return AnthropicStopReason::EndTurn;
    default:
      return anthropic_stop_reason(response);
  }
}

}  // namespace

Converter::InputEvent Converter::read_event(JsonValue&& value) {
  return read_from_value<OpenResponsesStreamEvent>(std::move(value));
}

JsonValue Converter::write_event(const OutputEvent& event) {
  return to_json_value<AnthropicStreamEvent>(event);
}

void Converter::write_event_text(const OutputEvent& event, std::string& out) {
  write_json_text<OutputEvent>(event, out);
}

uint64_t Converter::open_block(Events& out, AnthropicOutputContentBlock block) {
  const uint64_t index = next_block_index_++;
  out.push_back(anthropic_block_start(index, std::move(block)));
  return index;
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
          item_added(out, std::move(e.item));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputItemDone>) {
          item_done(out, std::move(e.item));
        } else if constexpr (std::is_same_v<T, OrEvent::ContentPartAdded>) {
          if (std::holds_alternative<ContentPart::OutputText>(e.part.value) ||
              std::holds_alternative<ContentPart::Refusal>(e.part.value))
            open_block(out, anthropic_known_block(Known::Text{}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDelta> ||
                             std::is_same_v<T, OrEvent::RefusalDelta>) {
          out.push_back(
              anthropic_block_delta(latest_block(), Delta::TextDelta{std::move(e.delta)}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextAnnotationAdded>) {
          if (!e.annotation) return;
          auto& url = std::get<AnnotationUrlCitation>(e.annotation->value);
          AnthropicCitationWebSearchResultLocation citation{"", "", std::move(url.title),
                                                            std::move(url.url)};
          out.push_back(anthropic_block_delta(
              latest_block(), Delta::CitationsDelta{AnthropicCitation{std::move(citation)}}));
        } else if constexpr (std::is_same_v<T, OrEvent::OutputTextDone> ||
                             std::is_same_v<T, OrEvent::RefusalDone>) {
          out.push_back(anthropic_block_stop(latest_block()));
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDelta>) {
          arguments_delta(out, std::move(e.delta));
        } else if constexpr (std::is_same_v<T, OrEvent::FunctionCallArgumentsDone>) {
          arguments_done(out, e.arguments);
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

// An error ends the stream as one Anthropic error event. Open blocks are left
// as they are.
void Converter::terminal(Events& out, const OpenResponsesResponse& response) {
  if (response.error) {
    out.push_back(
        Event{Event::Error{AnthropicStreamError{response.error->code, response.error->message}}});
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

void Converter::item_added(Events& out, OutputItem item) {
  std::visit(
      [&]<class T>(T& it) {
        if constexpr (std::is_same_v<T, OutputItem::FunctionCall>) {
          open_block(out, anthropic_known_block(Known::ToolUse{
                              std::move(it.call_id), std::move(it.name), JsonValue(JsonObject{})}));
          function_call_open_ = true;
          sent_arguments_.clear();
          // Arguments that came whole with the item are sent once, right away.
          if (!it.arguments.empty()) arguments_delta(out, std::move(it.arguments));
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

void Converter::arguments_delta(Events& out, std::string delta) {
  if (function_call_open_) sent_arguments_ += delta;
  out.push_back(anthropic_block_delta(latest_block(), Delta::InputJsonDelta{std::move(delta)}));
}

// The done event's arguments are what the block must hold: only the part not
// yet sent goes out, and arguments that contradict what was sent are dropped.
void Converter::arguments_done(Events& out, const std::string& arguments) {
  if (function_call_open_) {
    function_call_open_ = false;
    const std::string sent = std::exchange(sent_arguments_, {});
    if (arguments.size() > sent.size() && arguments.starts_with(sent)) {
      out.push_back(anthropic_block_delta(latest_block(),
                                          Delta::InputJsonDelta{arguments.substr(sent.size())}));
    } else if (!sent.starts_with(arguments)) {
      warnings().warn("function_call_arguments.done", WarningAction::Dropped,
                      "inline tool call arguments conflicted with previously emitted argument "
                      "deltas");
    }
  }
  out.push_back(anthropic_block_stop(latest_block()));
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

void Converter::reasoning_done(Events& out, const OutputItem::Reasoning& item) {
  if (!reasoning_item_open_) return;
  const bool started = thinking_block_started_;
  reasoning_item_open_ = thinking_block_open_ = thinking_block_started_ = false;
  const std::optional<uint64_t> index = std::exchange(thinking_block_index_, std::nullopt);
  const std::optional<std::string>& encrypted = item.encrypted_content;
  if (started) {
    if (encrypted && !encrypted->empty())
      out.push_back(anthropic_block_delta(*index, Delta::SignatureDelta{*encrypted}));
    out.push_back(anthropic_block_stop(*index));
  } else if (encrypted && !encrypted->empty()) {
    const uint64_t redacted =
        open_block(out, anthropic_known_block(Known::RedactedThinking{*encrypted}));
    out.push_back(anthropic_block_stop(redacted));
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
  out.push_back(anthropic_block_stop(search));
  const uint64_t results = open_block(out, anthropic_known_block(Known::WebSearchToolResult{
                                               item.id, web_search_call_results(item)}));
  out.push_back(anthropic_block_stop(results));
}

}  // namespace vantorel

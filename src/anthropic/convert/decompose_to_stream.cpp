/*
 * Splits a whole Anthropic response into the events a live stream would send. First comes a
 * message_start with the response's metadata and usage. Then each content block, at its position
 * as index, gets a start with its streamed fields emptied, its deltas and a stop. A message_delta
 * with stop reason, sequence and usage and a final message_stop close the stream. The start and
 * delta helpers are also exposed so a single block's events can be built alone.
 */
#include "anthropic/convert/decompose_to_stream.h"

#include <string>
#include <utility>

#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_usage.h"
#include "json/writer.h"

namespace vantorel {

namespace {

using Known = AnthropicKnownOutputContentBlock;
using Event = AnthropicStreamEvent;
using Delta = AnthropicStreamDelta;

void push_delta(std::vector<Event>& events, uint64_t index, auto delta) {
  events.push_back(anthropic_block_delta(index, std::move(delta)));
}

// Tool input goes whole as its compact JSON text; an empty object sends nothing,
// as the start block already holds one.
void push_input_delta(std::vector<Event>& events, uint64_t index, const JsonValue& input) {
  std::string text;
  write_json(input, text);
  // The collector keeps the start block's input when no input delta arrives, so an empty object
  // still comes back as one.
  if (text != "{}") push_delta(events, index, Delta::InputJsonDelta{std::move(text)});
}

}  // namespace

AnthropicOutputContentBlock anthropic_block_start_event(const AnthropicOutputContentBlock& block) {
  const auto* known = std::get_if<Known>(&block.value);
  if (!known) return block;
  if (const auto* text = std::get_if<Known::Text>(&known->value))
    return anthropic_known_block(Known::Text{{}, text->citations});
  if (const auto* tool = std::get_if<Known::ToolUse>(&known->value))
    return anthropic_known_block(Known::ToolUse{tool->id, tool->name, JsonValue(JsonObject{})});
  if (const auto* server = std::get_if<Known::ServerToolUse>(&known->value))
    return anthropic_known_block(
        Known::ServerToolUse{server->id, server->name, JsonValue(JsonObject{}), server->caller});
  if (std::holds_alternative<Known::Thinking>(known->value))
    return anthropic_known_block(Known::Thinking{});
  // Other known kinds go whole in their start and get no delta.
  return block;
}

void anthropic_block_delta_events(std::vector<Event>& events, uint64_t index,
                                  const AnthropicOutputContentBlock& block) {
  const auto* known = std::get_if<Known>(&block.value);
  // Unknown blocks get no deltas.
  if (!known) return;
  if (const auto* text = std::get_if<Known::Text>(&known->value)) {
    if (!text->text.empty()) push_delta(events, index, Delta::TextDelta{text->text});
  } else if (const auto* tool = std::get_if<Known::ToolUse>(&known->value)) {
    push_input_delta(events, index, tool->input);
  } else if (const auto* server = std::get_if<Known::ServerToolUse>(&known->value)) {
    push_input_delta(events, index, server->input);
  } else if (const auto* thinking = std::get_if<Known::Thinking>(&known->value)) {
    // Thinking goes before the signature, each only when not empty.
    if (!thinking->thinking.empty())
      push_delta(events, index, Delta::ThinkingDelta{thinking->thinking});
    if (!thinking->signature.empty())
      push_delta(events, index, Delta::SignatureDelta{thinking->signature});
  }
}

Converted<std::vector<Event>> anthropic_response_decompose_to_stream(AnthropicResponse response) {
  std::vector<Event> events;
  // Capacity hint only: a thinking block with both texts takes four events.
  events.reserve(3 + response.content.size() * 3);

  // The start announces the message; its output count is at most one token yet.
  AnthropicResponse message;
  // Content and stop reason are left out of the start; the blocks follow as their own events, and
  // the stop reason goes in message_delta.
  message.id = response.id;
  message.type = response.type;
  message.role = response.role;
  message.model = response.model;
  message.usage = response.usage;
  // Example: 250 output tokens start as 1 and none as 0; the full count arrives with
  // message_delta.
  message.usage.output_tokens = response.usage.output_tokens > 0 ? 1 : 0;
  message.container = response.container;
  message.service_tier = response.service_tier;
  events.push_back(Event{Event::MessageStart{std::move(message)}});

  for (uint64_t i = 0; i < response.content.size(); ++i) {
    const AnthropicOutputContentBlock& block = response.content[i];
    events.push_back(anthropic_block_start(i, anthropic_block_start_event(block)));
    anthropic_block_delta_events(events, i, block);
    events.push_back(anthropic_block_stop(i));
  }

  events.push_back(Event{Event::MessageDelta{
      AnthropicMessageDelta{response.stop_reason, std::move(response.stop_sequence)},
      message_delta_usage(std::move(response.usage))}});
  events.push_back(Event{Event::MessageStop{}});
  // No warnings are possible: every block has an event form.
  return {std::move(events), {}};
}

}  // namespace vantorel

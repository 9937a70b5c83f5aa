/*
 * Rebuilds one Anthropic Messages response from its stream events, which are fed one at a time to
 * push and closed by finalize. message_start supplies the response shell and the base usage.
 * message_delta supplies the stop reason, the stop sequence and usage updates. Each
 * content_block_start reserves a slot in finished_blocks_, so the content keeps start order. Text,
 * tool and thinking blocks stay open in open_blocks_ under their stream index while deltas append
 * to them. Their stop, a restart of the same index or finalize turns them into finished blocks
 * written back into the reserved slot; unknown events and unusable deltas become warnings returned
 * with the response.
 */
#include "anthropic/convert/collector.h"

#include <string_view>
#include <utility>

#include "anthropic/convert/stream_event_parts.h"
#include "anthropic/convert/stream_usage.h"
#include "convert/error.h"
#include "json/error.h"
#include "json/reader.h"

namespace vantorel {

namespace {

using Known = AnthropicKnownOutputContentBlock;
using Delta = AnthropicStreamDelta;

// The delta's name in warnings.
std::string delta_name(const Delta& delta) {
  // Unknown deltas are named here rather than through the tag table.
  if (std::holds_alternative<Delta::Unknown>(delta.value)) return "unknown_delta";
  return std::string(Delta::tags[delta.value.index()]);
}

// The kind of block that takes a delta, as named in warnings.
std::string_view taking_block(const Delta& delta) {
  // One entry per delta alternative, in the variant's order, naming the block kind that
  // alternative belongs to. The static_assert keeps the table exactly one short of the variant.
  // apply_delta calls this only after it has already returned for an unknown delta.
  static constexpr std::string_view blocks[] = {"text", "tool", "text", "thinking", "thinking"};
  static_assert(std::size(blocks) == std::variant_size_v<decltype(Delta::value)> - 1);
  return blocks[delta.value.index()];
}

}  // namespace

void AnthropicResponseCollector::record(std::string field, WarningAction action,
                                        std::string message) {
  warnings_.push_back({std::move(field), action, std::move(message)});
}

void AnthropicResponseCollector::push(Event event) {
  using E = AnthropicStreamEvent;
  std::visit(
      [&]<class T>(T& e) {
        if constexpr (std::is_same_v<T, E::MessageStart>) {
          // Usage is copied before the message is moved from. message_delta usage is later laid
          // over this copy, and finalize writes the result back over the message's own usage.
          usage_ = e.message.usage;
          message_ = std::move(e.message);
        } else if constexpr (std::is_same_v<T, E::ContentBlockStart>) {
          start_block(e.index, std::move(e.content_block));
        } else if constexpr (std::is_same_v<T, E::ContentBlockDelta>) {
          apply_delta(e.index, e.delta);
        } else if constexpr (std::is_same_v<T, E::ContentBlockStop>) {
          // A stop for an index with no open block (one that started whole or was already closed)
          // yields no block, and settle_block then returns at once.
          settle_block(open_blocks_.take(e.index));
        } else if constexpr (std::is_same_v<T, E::MessageDelta>) {
          // Each message_delta overwrites the stop reason and sequence. A usage arriving before
          // any message_start starts from a default usage.
          stop_reason_ = e.delta.stop_reason;
          stop_sequence_ = std::move(e.delta.stop_sequence);
          if (e.usage) {
            if (!usage_) usage_.emplace();
            lay_message_delta_usage(*usage_, *e.usage);
          }
        } else if constexpr (std::is_same_v<T, E::MessageStop>) {
          // Only reported through end_seen; finalize does not require it.
          message_stop_received_ = true;
        } else if constexpr (std::is_same_v<T, E::Error>) {
          // A stream error aborts the collection; nothing gathered so far is returned.
          throw ConvertError::invalid_input("Anthropic stream error: " + e.error.type + ": " +
                                            e.error.message);
        } else if constexpr (std::is_same_v<T, E::Unknown>) {
          record("type", WarningAction::Dropped, "unknown Anthropic Messages stream event dropped");
        }
      },
      event.value);
}

// A start at an index still open closes that block first.
void AnthropicResponseCollector::start_block(uint64_t index, AnthropicOutputContentBlock block) {
  // The slot is the position this block takes in finished_blocks_, since both branches below
  // append exactly one entry.
  const size_t slot = finished_blocks_.size();
  // Builds an open tool block whose input_json starts empty and whose start_input keeps the start
  // block's input, so finished_block can fall back to it.
  auto tool_block = [&](auto& use, bool server, std::optional<JsonValue> caller) {
    return ToolBlock{slot,
                     server,
                     std::move(use.id),
                     std::move(use.name),
                     {},
                     std::move(use.input),
                     std::move(caller)};
  };
  std::optional<OpenBlock> open;
  if (auto* known = std::get_if<Known>(&block.value)) {
    if (auto* text = std::get_if<Known::Text>(&known->value))
      open = TextBlock{slot, {}, std::move(text->citations)};
    else if (auto* tool = std::get_if<Known::ToolUse>(&known->value))
      open = tool_block(*tool, false, std::nullopt);
    else if (auto* server = std::get_if<Known::ServerToolUse>(&known->value))
      open = tool_block(*server, true, std::move(server->caller));
    else if (std::holds_alternative<Known::Thinking>(known->value))
      open = ThinkingBlock{slot, {}, {}};
  }
  if (!open) {
    // Redacted thinking, the result blocks and unknown blocks are whole at their start.
    settle_block(open_blocks_.take(index));
    finished_blocks_.push_back(std::move(block));
    return;
  }
  // A default placeholder holds the slot until the block closes; if the index already had an open
  // block, open hands it back and it is settled. Example: starts at index 0 then 1 reserve slots 0
  // and 1. A stop for index 1 fills slot 1 before index 0's stop fills slot 0, and the content
  // still reads in start order.
  finished_blocks_.emplace_back();
  settle_block(open_blocks_.open(index, std::move(*open)));
}

void AnthropicResponseCollector::apply_delta(uint64_t index, AnthropicStreamDelta& delta) {
  // The visitor lists only the block and delta pairs that fit. The fate tells whether a block at
  // the index took the delta, none was open there, or the open block had no matching pair.
  switch (open_blocks_.apply(
      index, delta,
      overloaded{
          [](TextBlock& b, Delta::TextDelta& d) { b.text += d.text; },
          [](TextBlock& b, Delta::CitationsDelta& d) {
            b.citations.push_back(std::move(d.citation));
          },
          [](ToolBlock& b, Delta::InputJsonDelta& d) { b.input_json += d.partial_json; },
          [](ThinkingBlock& b, Delta::ThinkingDelta& d) { b.thinking += d.thinking; },
          [](ThinkingBlock& b, Delta::SignatureDelta& d) { b.signature += d.signature; },
      })) {
    case AnthropicDeltaFate::Taken:
      return;
    case AnthropicDeltaFate::NoBlock:
      return record("content_block_delta", WarningAction::Dropped,
                    delta_name(delta) + " received without an active content block, dropped");
    case AnthropicDeltaFate::NotTaken:
      break;
  }
  // A delta the open block cannot take is dropped with a warning. Unknown deltas are recorded
  // under the delta type path; others name both kinds, e.g. a thinking delta at a text block's
  // index is reported as received for a non-thinking block.
  if (std::holds_alternative<Delta::Unknown>(delta.value))
    return record("content_block_delta.delta.type", WarningAction::Dropped,
                  "unknown Anthropic Messages stream delta dropped");
  record("content_block_delta", WarningAction::Dropped,
         delta_name(delta) + " received for non-" + std::string(taking_block(delta)) +
             " block, dropped");
}

void AnthropicResponseCollector::settle_block(std::optional<OpenBlock> block) {
  if (!block) return;
  // Replaces the placeholder at the slot taken at start; the block's variant picks the
  // finished_block overload.
  std::visit([&](auto& open) { finished_blocks_[open.slot] = finished_block(std::move(open)); },
             *block);
}

AnthropicOutputContentBlock AnthropicResponseCollector::finished_block(TextBlock block) {
  return anthropic_known_block(Known::Text{std::move(block.text), std::move(block.citations)});
}

AnthropicOutputContentBlock AnthropicResponseCollector::finished_block(ThinkingBlock block) {
  return anthropic_known_block(
      Known::Thinking{std::move(block.thinking), std::move(block.signature)});
}

// The joined input pieces read as one JSON value. Without any piece of text the
// start block's input stands: real streams send a whole input there and no delta.
AnthropicOutputContentBlock AnthropicResponseCollector::finished_block(ToolBlock block) {
  JsonValue input;
  // Once deltas bring any text, the start block's input is set aside and only the joined text
  // counts.
  if (block.input_json.empty()) {
    input = std::move(block.start_input);
  } else {
    try {
      input = parse_json_value(block.input_json);
    } catch (const JsonError& e) {
      const std::string_view kind = block.server ? "server_tool_use" : "tool_use";
      record(std::string(kind) + ".input", WarningAction::Changed,
             "failed to parse " + std::string(kind) + " input JSON (" + e.display() +
                 "), replaced with empty object; input_json: " + block.input_json);
      input = JsonValue(JsonObject{});
    }
  }
  // The server flag picks the block kind, and only server tool use carries the caller back.
  if (block.server)
    return anthropic_known_block(Known::ServerToolUse{std::move(block.id), std::move(block.name),
                                                      std::move(input), std::move(block.caller)});
  return anthropic_known_block(
      Known::ToolUse{std::move(block.id), std::move(block.name), std::move(input)});
}

Converted<AnthropicResponse> AnthropicResponseCollector::finalize() {
  // Blocks that were never stopped are still settled, so no placeholder is left in the content.
  for (auto& [index, block] : open_blocks_.take_all()) settle_block(std::move(block));
  // The check comes after settling, but a missing message_start still throws, and the blocks and
  // warnings are lost.
  if (!message_)
    throw ConvertError::invalid_input("cannot collect stream: no message_start event received");
  // message_ is reset, so a second finalize throws instead of reading a moved-from message.
  AnthropicResponse response = std::move(*message_);
  message_.reset();
  // Without any usage event, the message's own usage stands.
  if (usage_) response.usage = std::move(*usage_);
  response.content = std::move(finished_blocks_);
  // message_start's stop values are always replaced by these; without a message_delta they are
  // whatever the defaults hold.
  response.stop_reason = stop_reason_;
  response.stop_sequence = std::move(stop_sequence_);
  return {std::move(response), std::move(warnings_)};
}

}  // namespace vantorel

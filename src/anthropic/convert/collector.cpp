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

// The delta's name in warnings, and the open block kind that takes it.
struct DeltaKind {
  std::string_view name;
  std::string_view wrong_block;  // the warning when another kind of block is open
};

DeltaKind delta_kind(const Delta& delta) {
  switch (delta.value.index()) {
    case 0:
      return {"text_delta", "text_delta received for non-text block, dropped"};
    case 1:
      return {"input_json_delta", "input_json_delta received for non-tool block, dropped"};
    case 2:
      return {"citations_delta", "citations_delta received for non-text block, dropped"};
    case 3:
      return {"thinking_delta", "thinking_delta received for non-thinking block, dropped"};
    case 4:
      return {"signature_delta", "signature_delta received for non-thinking block, dropped"};
    default:
      return {"unknown_delta", {}};
  }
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
          usage_ = e.message.usage;
          message_ = std::move(e.message);
        } else if constexpr (std::is_same_v<T, E::ContentBlockStart>) {
          start_block(e.index, std::move(e.content_block));
        } else if constexpr (std::is_same_v<T, E::ContentBlockDelta>) {
          apply_delta(e.index, e.delta);
        } else if constexpr (std::is_same_v<T, E::ContentBlockStop>) {
          settle_block(open_blocks_.take(e.index));
        } else if constexpr (std::is_same_v<T, E::MessageDelta>) {
          stop_reason_ = e.delta.stop_reason;
          stop_sequence_ = std::move(e.delta.stop_sequence);
          if (e.usage) {
            if (!usage_) usage_.emplace();
            lay_message_delta_usage(*usage_, *e.usage);
          }
        } else if constexpr (std::is_same_v<T, E::MessageStop>) {
          message_stop_received_ = true;
        } else if constexpr (std::is_same_v<T, E::Error>) {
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
  std::optional<OpenBlock> open;
  if (auto* known = std::get_if<Known>(&block.value)) {
    if (auto* text = std::get_if<Known::Text>(&known->value)) {
      open = TextBlock{{}, std::move(text->citations)};
    } else if (auto* tool = std::get_if<Known::ToolUse>(&known->value)) {
      open = ToolBlock{false, std::move(tool->id),    std::move(tool->name),
                       {},    std::move(tool->input), std::nullopt};
    } else if (auto* server = std::get_if<Known::ServerToolUse>(&known->value)) {
      open = ToolBlock{true, std::move(server->id),    std::move(server->name),
                       {},   std::move(server->input), std::move(server->caller)};
    } else if (std::holds_alternative<Known::Thinking>(known->value)) {
      open = ThinkingBlock{};
    }
  }
  if (!open) {
    // Redacted thinking, the result blocks and unknown blocks are whole at their start.
    settle_block(open_blocks_.take(index));
    finished_blocks_.push_back(std::move(block));
    return;
  }
  finished_blocks_.emplace_back();
  settle_block(open_blocks_.open(index, {finished_blocks_.size() - 1, std::move(*open)}));
}

void AnthropicResponseCollector::apply_delta(uint64_t index, AnthropicStreamDelta& delta) {
  OpenEntry* entry = open_blocks_.find(index);
  if (!entry) {
    record(
        "content_block_delta", WarningAction::Dropped,
        std::string(delta_kind(delta).name) + " received without an active content block, dropped");
    return;
  }
  if (std::holds_alternative<Delta::Unknown>(delta.value)) {
    record("content_block_delta.delta.type", WarningAction::Dropped,
           "unknown Anthropic Messages stream delta dropped");
    return;
  }
  OpenBlock& open = entry->block;
  if (auto* d = std::get_if<Delta::TextDelta>(&delta.value)) {
    if (auto* text = std::get_if<TextBlock>(&open)) {
      text->text += d->text;
      return;
    }
  } else if (auto* d = std::get_if<Delta::InputJsonDelta>(&delta.value)) {
    if (auto* tool = std::get_if<ToolBlock>(&open)) {
      tool->input_json += d->partial_json;
      return;
    }
  } else if (auto* d = std::get_if<Delta::CitationsDelta>(&delta.value)) {
    if (auto* text = std::get_if<TextBlock>(&open)) {
      text->citations.push_back(std::move(d->citation));
      return;
    }
  } else if (auto* d = std::get_if<Delta::ThinkingDelta>(&delta.value)) {
    if (auto* thinking = std::get_if<ThinkingBlock>(&open)) {
      thinking->thinking += d->thinking;
      return;
    }
  } else if (auto* d = std::get_if<Delta::SignatureDelta>(&delta.value)) {
    if (auto* thinking = std::get_if<ThinkingBlock>(&open)) {
      thinking->signature += d->signature;
      return;
    }
  }
  record("content_block_delta", WarningAction::Dropped, std::string(delta_kind(delta).wrong_block));
}

void AnthropicResponseCollector::settle_block(std::optional<OpenEntry> entry) {
  if (!entry) return;
  AnthropicOutputContentBlock& place = finished_blocks_[entry->slot];
  OpenBlock& block = entry->block;
  if (auto* text = std::get_if<TextBlock>(&block))
    place = anthropic_known_block(Known::Text{std::move(text->text), std::move(text->citations)});
  else if (auto* thinking = std::get_if<ThinkingBlock>(&block))
    place = anthropic_known_block(
        Known::Thinking{std::move(thinking->thinking), std::move(thinking->signature)});
  else
    place = finished_tool_block(std::move(std::get<ToolBlock>(block)));
}

// The joined input pieces read as one JSON value. Without any piece of text the
// start block's input stands: real streams send a whole input there and no delta.
AnthropicOutputContentBlock AnthropicResponseCollector::finished_tool_block(ToolBlock block) {
  JsonValue input;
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
  if (block.server)
    return anthropic_known_block(Known::ServerToolUse{std::move(block.id), std::move(block.name),
                                                      std::move(input), std::move(block.caller)});
  return anthropic_known_block(
      Known::ToolUse{std::move(block.id), std::move(block.name), std::move(input)});
}

Converted<AnthropicResponse> AnthropicResponseCollector::finalize() {
  for (auto& [index, entry] : open_blocks_.take_all()) settle_block(std::move(entry));
  if (!message_)
    throw ConvertError::invalid_input("cannot collect stream: no message_start event received");
  AnthropicResponse response = std::move(*message_);
  message_.reset();
  if (usage_) response.usage = std::move(*usage_);
  response.content = std::move(finished_blocks_);
  response.stop_reason = stop_reason_;
  response.stop_sequence = std::move(stop_sequence_);
  Converted<AnthropicResponse> out{std::move(response), std::move(warnings_)};
  if (!message_stop_received_)
    out.push_warning("message_stop", WarningAction::Changed,
                     "stream ended without message_stop event");
  return out;
}

}  // namespace vantorel

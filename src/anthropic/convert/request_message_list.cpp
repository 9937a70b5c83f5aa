#include "anthropic/convert/request_message_list.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;
using Blocks = std::vector<Block>;

bool is_empty(const AnthropicMessageContent& content) {
  return std::visit([](const auto& value) { return value.empty(); }, content.value);
}

// A message that still holds plain text holds it as one text block afterwards,
// followed by the new content. Empty content adds nothing (Anthropic refuses
// empty text), and an empty message takes the content as it is.
void append_content(AnthropicMessage& message, AnthropicMessageContent content) {
  if (is_empty(content)) return;
  if (is_empty(message.content)) {
    message.content = std::move(content);
    return;
  }
  if (auto* text = std::get_if<std::string>(&message.content.value))
    message.content.value = Blocks{anthropic_text_block(std::move(*text))};
  auto& blocks = std::get<Blocks>(message.content.value);
  if (auto* text = std::get_if<std::string>(&content.value)) {
    blocks.push_back(anthropic_text_block(std::move(*text)));
    return;
  }
  auto& more = std::get<Blocks>(content.value);
  // Grows as push_back does: reserving the exact size would copy the whole list
  // for each block a long message of calls takes in.
  blocks.insert(blocks.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

// Whether the UTF-8 character at `text[i]` is White_Space; `size` gets its length.
bool is_white_space_at(std::string_view text, size_t i, size_t& size) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const size_t left = text.size() - i;
  const unsigned char lead = byte(0);
  size = 1;
  if (lead < 0x80) return lead == ' ' || (lead >= '\t' && lead <= '\r');
  if (lead == 0xC2 && left >= 2) {
    size = 2;
    return byte(1) == 0x85 || byte(1) == 0xA0;  // U+0085, U+00A0
  }
  if (left < 3 || (lead != 0xE1 && lead != 0xE2 && lead != 0xE3)) return false;
  size = 3;
  const unsigned b1 = byte(1), b2 = byte(2);
  if (lead == 0xE1) return b1 == 0x9A && b2 == 0x80;  // U+1680
  if (lead == 0xE3) return b1 == 0x80 && b2 == 0x80;  // U+3000
  if (b1 == 0x81) return b2 == 0x9F;                  // U+205F
  // U+2000..U+200A, U+2028, U+2029, U+202F
  return b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF);
}

const std::string* text_of(const Block& block) {
  const auto* text = std::get_if<Block::Text>(&block.value);
  return text ? &text->text : nullptr;
}

// Blank text by the rule of drop_blank_texts; plain text content counts as one
// text block.
void drop_blank_text(AnthropicMessageContent& content) {
  if (auto* text = std::get_if<std::string>(&content.value)) {
    if (anthropic_text_is_blank(*text)) text->clear();
    return;
  }
  drop_blank_texts(std::get<Blocks>(content.value), text_of);
}

// Anthropic refuses an assistant turn whose thinking comes after its other
// blocks; each kind keeps its order.
void put_thinking_first(AnthropicMessage& message) {
  auto* blocks = std::get_if<Blocks>(&message.content.value);
  if (message.role != AnthropicRole::Assistant || !blocks) return;
  std::stable_partition(blocks->begin(), blocks->end(), [](const Block& block) {
    return std::holds_alternative<Block::Thinking>(block.value) ||
           std::holds_alternative<Block::RedactedThinking>(block.value);
  });
}

// Puts `message` after the `kept` ones; the last of them takes its content
// instead when they share a role. Whether it did.
bool keep(std::vector<AnthropicMessage>& kept, AnthropicMessage& message) {
  if (!kept.empty() && kept.back().role == message.role) {
    append_content(kept.back(), std::move(message.content));
    return true;
  }
  kept.push_back(std::move(message));
  return false;
}

}  // namespace

AnthropicInputContentBlock anthropic_text_block(std::string text) {
  return Block{Block::Text{std::move(text), {}, {}}};
}

bool anthropic_text_is_blank(std::string_view text) {
  for (size_t i = 0, size = 0; i < text.size(); i += size)
    if (!is_white_space_at(text, i, size)) return false;
  return true;
}

void AnthropicMessageList::push(AnthropicRole role, AnthropicMessageContent content,
                                size_t position) {
  if (!messages_.empty() && messages_.back().role == role) {
    append_content(messages_.back(), std::move(content));
    return;
  }
  messages_.push_back(AnthropicMessage{role, std::move(content)});
  openers_.push_back(position);
}

void AnthropicMessageList::push_block(AnthropicRole role, AnthropicInputContentBlock block,
                                      size_t position) {
  Blocks blocks;
  blocks.push_back(std::move(block));
  push(role, AnthropicMessageContent{std::move(blocks)}, position);
}

void AnthropicMessageList::settle(WarningContext& ctx) {
  std::vector<AnthropicMessage> kept;
  kept.reserve(messages_.size());
  for (size_t k = 0; k < messages_.size(); ++k) {
    drop_blank_text(messages_[k].content);
    if (is_empty(messages_[k].content)) {
      WarningContext::PathGuard g(ctx, indexed("input", openers_[k]));
      ctx.warn("message", WarningAction::Dropped, std::string(kAnthropicEmptyMessage));
    } else {
      keep(kept, messages_[k]);
    }
  }
  messages_ = std::move(kept);
  openers_.clear();
  for (auto& message : messages_) put_thinking_first(message);
}

void AnthropicMessageList::take_out(const Taker& take) {
  std::vector<AnthropicMessage> kept;
  kept.reserve(messages_.size());
  // The kept messages that took in a later one. A stable partition of lists
  // already partitioned, put end to end, is the partition of the whole, so
  // thinking is put first once, at the end.
  std::vector<size_t> merged;
  for (size_t k = 0; k < messages_.size(); ++k) {
    const AnthropicMessage* after = k + 1 < messages_.size() ? &messages_[k + 1] : nullptr;
    if (take(messages_[k], kept.empty() ? nullptr : &kept.back(), after)) continue;
    if (keep(kept, messages_[k]) && (merged.empty() || merged.back() != kept.size() - 1))
      merged.push_back(kept.size() - 1);
  }
  for (size_t index : merged) put_thinking_first(kept[index]);
  messages_ = std::move(kept);
}

}  // namespace vantorel

/*
 * Places the instructions of an Open Responses request. Each instruction goes either into the
 * Anthropic system prompt held in `blocks_`, or into the message list as a system-role message
 * when the model takes those mid-conversation. `add_instruction` runs for each instruction message
 * while the list is built, and `add_text` appends prompt text directly. `finish` must come last
 * and is called on an rvalue. It moves misplaced system messages out of the list into `blocks_`,
 * removes blank prompt blocks, and returns the prompt as a string or as blocks.
 */
#include "anthropic/convert/request_system_from_open_responses.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "de/describe.h"

namespace vantorel {

namespace {

using Block = AnthropicInputContentBlock;
using Blocks = std::vector<Block>;

// No text and no other part.
bool is_empty_input(const InputContent& content) {
  // Plain-string content is empty only when the string is.
  if (auto* text = std::get_if<std::string>(&content.value)) return text->empty();
  // An empty part list counts as empty. A text or output text part counts as empty only with empty
  // text, and any image or file part makes the content non-empty.
  return std::ranges::all_of(std::get<std::vector<InputContentPart>>(content.value),
                             [](const InputContentPart& part) {
                               if (auto* p = std::get_if<InputContentPart::Text>(&part.value))
                                 return p->text.empty();
                               auto* p = std::get_if<InputContentPart::OutputText>(&part.value);
                               return p && p->text.empty();
                             });
}

// A system message kept in the conversation must follow a user turn (or a
// server tool call) and end the list or precede an assistant turn; `before` and
// `after` are its neighbours, null for none.
bool system_message_placed_well(const AnthropicMessage* before, const AnthropicMessage* after) {
  // A system message first in the list has no user turn before it, so it is misplaced.
  if (!before) return false;
  bool after_user = before->role == AnthropicRole::User;
  // An assistant turn counts as a valid predecessor only when its content is a non-empty block
  // list ending in a server tool use. String content or empty blocks do not count.
  if (before->role == AnthropicRole::Assistant) {
    auto* blocks = std::get_if<Blocks>(&before->content.value);
    after_user = blocks && !blocks->empty() &&
                 std::holds_alternative<Block::ServerToolUse>(blocks->back().value);
  }
  // Worked cases: user, system, assistant → true. user, system, end → true. user, system, user →
  // false. assistant ending in a server tool use, system, end → true.
  return after_user && (!after || after->role == AnthropicRole::Assistant);
}

// The texts of an instruction message's content; images and files are dropped
// with `where` ("Anthropic system" or "an Anthropic system message"), and content
// left without text with {"content", Dropped, `none`}.
std::vector<std::string> instruction_texts(InputContent content, std::string_view where,
                                           std::string_view none, WarningContext& ctx) {
  std::vector<std::string> texts;
  // Empty texts are skipped silently; only content left with no text at all is warned about.
  auto add = [&](std::string& text) {
    if (!text.empty()) texts.push_back(std::move(text));
  };
  // Plain-string content returns before the `none` warning. In `add_instruction`, empty strings
  // are already refused by `is_empty_input`.
  if (auto* text = std::get_if<std::string>(&content.value)) {
    add(*text);
    return texts;
  }
  auto& parts = std::get<std::vector<InputContentPart>>(content.value);
  for (size_t j = 0; j < parts.size(); ++j) {
    // Each part's warnings are placed under "content[j]".
    WarningContext::PathGuard g(ctx, indexed("content", j));
    std::visit(overloaded{
                   [&](InputContentPart::Text& p) { add(p.text); },
                   [&](InputContentPart::OutputText& p) { add(p.text); },
                   [&](InputContentPart::Image&) {
                     ctx.warn("image", WarningAction::Dropped,
                              "images are not representable in " + std::string(where));
                   },
                   [&](InputContentPart::File&) {
                     ctx.warn("file", WarningAction::Dropped,
                              "files are not representable in " + std::string(where));
                   },
               },
               parts[j].value);
  }
  // For example, content of [image, file] yields two per-part warnings plus this one, and an empty
  // result.
  if (texts.empty()) ctx.warn("content", WarningAction::Dropped, std::string(none));
  return texts;
}

}  // namespace

void AnthropicSystemFromOpenResponses::add_text(std::string text) {
  // Each text becomes its own block, with the third member left empty. Blocks are never merged.
  if (!text.empty()) blocks_.push_back(AnthropicSystemBlock{"text", std::move(text), std::nullopt});
}

void AnthropicSystemFromOpenResponses::add_instruction(InputContent content,
                                                       bool conversation_started,
                                                       AnthropicMessageList& messages,
                                                       size_t position, WarningContext& ctx) {
  // Empty content is warned about and dropped before any placement, so it never reaches either the
  // list or the prompt.
  if (is_empty_input(content)) {
    ctx.warn("message", WarningAction::Dropped, std::string(kAnthropicEmptyMessage));
    return;
  }
  // Only after the conversation has started, and for a model that takes mid-conversation system
  // messages, does the instruction stay in the list at `position`.
  if (conversation_started && mid_conversation_system_) {
    // String content moves across whole, with no per-part pass.
    if (auto* text = std::get_if<std::string>(&content.value)) {
      messages.push(AnthropicRole::System, AnthropicMessageContent{std::move(*text)}, position);
      return;
    }
    auto texts =
        instruction_texts(std::move(content), "an Anthropic system message",
                          "mid-conversation system message had no representable text", ctx);
    // Nothing is pushed when every part was dropped; `instruction_texts` has already warned.
    if (texts.empty()) return;
    Blocks blocks;
    blocks.reserve(texts.size());
    // Each surviving text becomes a separate text block, in part order.
    for (auto& text : texts) blocks.push_back(anthropic_text_block(std::move(text)));
    messages.push(AnthropicRole::System, AnthropicMessageContent{std::move(blocks)}, position);
    return;
  }
  // Reached before the conversation starts, or when the model takes no mid-conversation system
  // messages. The texts are appended to the prompt in order.
  auto texts =
      instruction_texts(std::move(content), "Anthropic system",
                        "instruction message had no representable Anthropic system text", ctx);
  if (texts.empty()) return;
  for (auto& text : texts) add_text(std::move(text));
  // Only an instruction that arrived after the conversation started loses its place, so only it
  // gets this warning.
  if (conversation_started)
    ctx.warn("role", WarningAction::Changed,
             "instruction message was hoisted to Anthropic system; original position not "
             "preserved (mid-conversation system messages require Claude Opus 4.8)");
}

std::optional<AnthropicSystem> AnthropicSystemFromOpenResponses::finish(
    AnthropicMessageList& messages, WarningContext& ctx) && {
  // The callback sees each message with its neighbours, null at either end. It returns true once
  // it has moved a misplaced system message's text into `blocks_`.
  messages.take_out([&](AnthropicMessage& message, const AnthropicMessage* before,
                        const AnthropicMessage* after) {
    // Non-system messages, and system messages whose neighbours pass the placement check, are left
    // in place.
    if (message.role != AnthropicRole::System || system_message_placed_well(before, after))
      return false;
    // Hoisted text is appended after any prompt text added earlier, so its original position is
    // lost.
    if (auto* text = std::get_if<std::string>(&message.content.value)) {
      add_text(std::move(*text));
    } else {
      // Only text blocks carry over. Every other block gets its own dropped warning.
      for (auto& block : std::get<Blocks>(message.content.value)) {
        if (auto* text = std::get_if<Block::Text>(&block.value))
          add_text(std::move(text->text));
        else
          ctx.warn("messages", WarningAction::Dropped,
                   "non-text block in hoisted system message is not representable in "
                   "Anthropic system");
      }
    }
    // One placement warning is given per hoisted message, whatever its block count.
    ctx.warn("messages", WarningAction::Changed,
             "mid-conversation system message has invalid placement (must follow a user turn "
             "and be last or precede an assistant turn); hoisted to top-level system");
    return true;
  });
  // Anthropic refuses a system prompt as it does a message whose text is all
  // whitespace, as when a prompt template renders blank.
  const bool had_text = !blocks_.empty();
  // The lambda tells `drop_blank_texts` where each block's text is.
  drop_blank_texts(blocks_, [](const AnthropicSystemBlock& block) { return &block.text; });
  // After dropping, no block may remain; then no system prompt is sent.
  if (blocks_.empty()) {
    if (had_text) ctx.warn("system", WarningAction::Dropped, "blank system prompt");
    return std::nullopt;
  }
  // A single block is sent as the plain-string form. For example, one instruction "Be brief" gives
  // a system of "Be brief", while two give two blocks.
  if (blocks_.size() == 1) return AnthropicSystem{std::move(blocks_.front().text)};
  return AnthropicSystem{std::move(blocks_)};
}

}  // namespace vantorel

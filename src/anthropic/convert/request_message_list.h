// The messages of an Anthropic request as they are built from Open Responses
// input, under Anthropic's rules for a conversation: two neighbours never share
// a role, no message is empty, and thinking leads an assistant turn.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anthropic/content_blocks.h"
#include "convert/warning.h"

namespace vantorel {

constexpr std::string_view kAnthropicEmptyMessage = "empty message";

// A text block with nothing else set.
AnthropicInputContentBlock anthropic_text_block(std::string text);

// Text with nothing but whitespace, which Anthropic refuses as a message's only
// text: Unicode's White_Space characters (ASCII space, tab, line feed, vertical
// tab, form feed, carriage return, and the wider spaces and line separators), as
// string trimming takes them. Empty text is blank too.
bool anthropic_text_is_blank(std::string_view text);

class AnthropicMessageList {
 public:
  // Content of `role` from the input item at `position`: the last message takes
  // it when it has the same role, else it opens a message that remembers the
  // item.
  void push(AnthropicRole role, AnthropicMessageContent content, size_t position);
  void push_block(AnthropicRole role, AnthropicInputContentBlock block, size_t position);

  // Once every item is in: each message loses its empty text blocks, and its
  // blank ones unless another text block of it has more than whitespace (plain
  // text content counts as one text block). A message left without content (its
  // text blank, its parts empty or dropped) is left out with a warning at the
  // item that opened it; its neighbours may then share a role and become one
  // message, which keeps the rule. Thinking then leads each assistant turn.
  void settle(WarningContext& ctx);

  const std::vector<AnthropicMessage>& messages() const { return messages_; }
  // Takes out the message at `index`; the two it leaves side by side become one
  // when they share a role.
  AnthropicMessage take(size_t index);
  std::vector<AnthropicMessage> release() && { return std::move(messages_); }

 private:
  std::vector<AnthropicMessage> messages_;
  // The input position of the item that opened each message, until settled.
  std::vector<size_t> openers_;
};

}  // namespace vantorel

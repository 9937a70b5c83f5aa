// The messages of an Anthropic request as they are built from Open Responses
// input, under Anthropic's rules for a conversation: two neighbours never share
// a role, no message is empty, and thinking leads an assistant turn.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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

// Anthropic refuses empty text, and a message or system prompt whose text is all
// whitespace: the elements of `list` whose text (`text_of` gives it, or null for
// an element without text) is empty go, and so do the blank ones unless another
// element has more than whitespace.
template <class T, class TextOf>
void drop_blank_texts(std::vector<T>& list, TextOf text_of) {
  const bool worded = std::ranges::any_of(list, [&](const T& element) {
    const std::string* text = text_of(element);
    return text && !anthropic_text_is_blank(*text);
  });
  std::erase_if(list, [&](const T& element) {
    const std::string* text = text_of(element);
    return text && (text->empty() || (!worded && anthropic_text_is_blank(*text)));
  });
}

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

  // Once settled, takes out in one pass each message that `take` takes: it sees
  // the message, the kept message before it (null for none) and the next message
  // of the list (null for none), and says whether it took it. The two messages a
  // taken one leaves side by side become one when they share a role, thinking
  // still leading.
  using Taker = std::function<bool(AnthropicMessage& message, const AnthropicMessage* before,
                                   const AnthropicMessage* after)>;
  void take_out(const Taker& take);

  std::vector<AnthropicMessage> release() && { return std::move(messages_); }

 private:
  std::vector<AnthropicMessage> messages_;
  // The input position of the item that opened each message, until settled.
  std::vector<size_t> openers_;
};

}  // namespace vantorel

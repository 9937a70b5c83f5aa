// Where the instructions of an Open Responses request go in an Anthropic
// request: the system prompt, or, for a model that takes system messages
// mid-conversation, a system message in the place the instruction had.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/convert/request_message_list.h"
#include "anthropic/settings.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

class AnthropicSystemFromOpenResponses {
 public:
  explicit AnthropicSystemFromOpenResponses(bool mid_conversation_system)
      : mid_conversation_system_(mid_conversation_system) {}

  // Text for the system prompt, in order; empty text adds nothing.
  void add_text(std::string text);

  // The content of an instruction (system or developer) message at `position`.
  // Before the conversation starts it goes to the system prompt; after, it is
  // kept in place as a system message when the model takes one there, and is
  // otherwise hoisted to the system prompt with a warning.
  void add_instruction(InputContent content, bool conversation_started,
                       AnthropicMessageList& messages, size_t position, WarningContext& ctx);

  // Once the messages are settled: a system message kept in the conversation
  // where Anthropic refuses one is hoisted to the system prompt, with a warning.
  // The system prompt then keeps its blank blocks only beside one with words; a
  // prompt left with none is no prompt, with a warning. The system prompt, if
  // any: its text alone when it has one block.
  std::optional<AnthropicSystem> finish(AnthropicMessageList& messages, WarningContext& ctx) &&;

 private:
  std::vector<AnthropicSystemBlock> blocks_;
  bool mid_conversation_system_;
};

}  // namespace vantorel

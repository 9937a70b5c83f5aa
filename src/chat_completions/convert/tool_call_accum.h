// One tool call of a Chat Completions chunk stream, gathered from the deltas that
// carry its index. Everything that reads such a stream (the collector, the stage
// into Open Responses) gathers calls by this one rule, which loses nothing: a delta
// without a type, or with a type it does not know, is read by the payload it
// carries, and a call's kind is set by the first delta that tells it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"

namespace vantorel {

struct ChatCompletionsToolCallAccum {
  std::optional<ChatCompletionsToolKind> kind;  // none until a delta tells it
  // The last non-empty id seen until the call is announced, then fixed: its client
  // sends the call's result back by the id it was announced with.
  std::string call_id;
  std::string name;
  std::string text;  // function arguments or custom input
  // Set by ChatCompletionsToolCallsByIndex, the one rule for when a call is announced.
  bool announced = false;
  bool id_change_warned = false;  // a call's other ids are warned of once

  // Takes one delta, the `position`th of its chunk's tool calls (its warnings say
  // so), appending its name and text in place. Returns the text it appended, left
  // in the delta for the caller to move from, or null when it appended none.
  std::string* apply(ChatCompletionsStreamToolCall& delta, size_t position,
                     WarningContext& warnings);

  // A call no delta told the kind of reads as a function call.
  ChatCompletionsToolKind kind_or_function() const {
    return kind.value_or(ChatCompletionsToolKind::Function);
  }
};

}  // namespace vantorel

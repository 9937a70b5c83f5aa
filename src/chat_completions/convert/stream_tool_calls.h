// The function and custom tool calls an Open Responses stream sends into the
// one Chat Completions choice, as the deltas that carry them. A server may send
// a call's name and argument (or custom input) text in pieces, or whole only
// in its done events: each delta made here carries only what was not sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"

namespace vantorel {

// The calls by item id, each with its place among the choice's calls (the
// order they were first seen in) and its name and text so far.
class ChatCompletionsStreamToolCalls {
 public:
  // The opening delta (type, id, name) of a call item as it is added, with what
  // of the text it carries whole its deltas have not sent.
  ChatCompletionsStreamDelta announced(ChatCompletionsToolKind kind, const std::string& item_id,
                                       std::string call_id, std::string name, std::string text,
                                       WarningContext& ctx);
  // The deltas of a finished call item, which holds its name and text whole: the
  // opening one for a call first seen here, else the rests of its name and text,
  // each as one more fragment of the same call, which clients append.
  std::vector<ChatCompletionsStreamDelta> done(ChatCompletionsToolKind kind,
                                               const std::string& item_id, std::string call_id,
                                               const std::string& name, const std::string& text,
                                               WarningContext& ctx);
  // A piece of a call's text; the text grows in place.
  ChatCompletionsStreamDelta text_delta(ChatCompletionsToolKind kind, const std::string& item_id,
                                        std::string text, WarningContext& ctx);
  // The rest of a call's text from its done event, if it adds any.
  std::optional<ChatCompletionsStreamDelta> text_done(ChatCompletionsToolKind kind,
                                                      const std::string& item_id,
                                                      const std::string& done, WarningContext& ctx);
  // Whether a call was announced: a completed response then finishes with
  // tool_calls, whatever it lists.
  bool any_announced() const { return any_announced_; }

 private:
  struct Call {
    uint32_t index = 0;
    std::string name;
    std::string text;
    // Its opening delta went out.
    bool announced = false;
  };

  // The item's call, placed after the others when first seen (`first_seen`, when
  // given, says whether it was).
  Call& call_of(const std::string& item_id, bool* first_seen = nullptr);

  std::unordered_map<std::string, Call> calls_by_item_;
  uint32_t next_index_ = 0;
  bool any_announced_ = false;
};

}  // namespace vantorel

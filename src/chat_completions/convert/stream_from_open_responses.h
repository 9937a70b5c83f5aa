// An Open Responses event stream turned into the Chat Completions chunks a Chat
// Completions server would have sent for the same answer, one event at a time.
// The conversion never fails: whatever Chat Completions streaming cannot carry
// becomes a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"
#include "json/value.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// One running stream. The header fields are fixed by the first response seen;
// the service tier follows the latest response that carries one; the maps, keyed
// by output item id (and part), only grow. Flags only ever turn true.
struct ChatCompletionsFromOpenResponsesStreamConverter {
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = ChatCompletionsStreamChunk;

  // The chunks one event yields, possibly none.
  std::vector<ChatCompletionsStreamChunk> convert(OpenResponsesStreamEvent event);
  // The end of the input: never yields a chunk; warns when no terminal event came.
  std::vector<ChatCompletionsStreamChunk> finish();

  WarningContext& warnings() { return ctx; }

  // What one function or custom tool call item has streamed: its place among the
  // choice's calls, and its name and argument (or custom input) text so far. A server
  // may send either in pieces, or whole only in the done events.
  struct ToolCall {
    uint32_t index = 0;
    std::string name;
    std::string arguments;
    // Its opening delta (type and id) went out.
    bool announced = false;
  };
  // Where one of the choice's texts stands. A new part's first text goes after a line
  // feed once the text holds some, as the whole response joins separate parts.
  struct JoinedText {
    // The part (for content: the message item) that wrote last.
    std::string last_part;
    bool any = false;
  };

  WarningContext ctx;
  ChatCompletionsChunkHeader header;
  std::unordered_map<std::string, ToolCall> tool_calls_by_item;
  // The text each content or summary part has sent: its done event sends only the rest.
  std::unordered_map<std::string, std::string> streamed_text_by_part;
  JoinedText content;
  JoinedText refusal;
  JoinedText reasoning;
  uint32_t next_tool_call_index = 0;
  bool header_seen = false;
  bool role_chunk_sent = false;
  bool tool_call_seen = false;
  bool any_event_seen = false;
  bool terminal_seen = false;
  bool missing_header_warned = false;
};

}  // namespace vantorel

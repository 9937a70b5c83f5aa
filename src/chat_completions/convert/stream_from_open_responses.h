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
// the service tier follows the latest response that carries one; the two maps,
// keyed by output item id, only grow. Flags only ever turn true.
struct ChatCompletionsFromOpenResponsesStreamConverter {
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = ChatCompletionsStreamChunk;

  // The chunks one event yields, possibly none.
  std::vector<ChatCompletionsStreamChunk> convert(OpenResponsesStreamEvent event);
  // The end of the input: never yields a chunk; warns when no terminal event came.
  std::vector<ChatCompletionsStreamChunk> finish();

  WarningContext& warnings() { return ctx; }

  WarningContext ctx;
  ChatCompletionsChunkHeader header;
  std::unordered_map<std::string, uint32_t> tool_call_index_by_item;
  // The argument (or custom input) text already emitted for each item.
  std::unordered_map<std::string, std::string> streamed_arguments_by_item;
  // The function name already emitted for each item: a name that came in pieces is
  // whole only in the item's done event.
  std::unordered_map<std::string, std::string> streamed_name_by_item;
  uint32_t next_tool_call_index = 0;
  bool header_seen = false;
  bool role_chunk_sent = false;
  bool tool_call_seen = false;
  bool any_event_seen = false;
  bool terminal_seen = false;
  bool missing_header_warned = false;
};

}  // namespace vantorel

// An Open Responses event stream turned into the Chat Completions chunks a Chat
// Completions server would have sent for the same answer, one event at a time.
// The conversion never fails: whatever Chat Completions streaming cannot carry
// becomes a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/stream_text_parts.h"
#include "chat_completions/convert/stream_tool_calls.h"
#include "chat_completions/stream_chunk.h"
#include "convert/warning.h"
#include "open_responses/stream_event.h"

namespace vantorel {

// One running stream. The header fields are fixed by the first response seen;
// the service tier follows the latest response that carries one. Flags only
// ever turn true.
class ChatCompletionsFromOpenResponsesStreamConverter {
 public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = ChatCompletionsStreamChunk;
  using Chunks = std::vector<ChatCompletionsStreamChunk>;

  // The chunks one event yields, possibly none.
  Chunks convert(OpenResponsesStreamEvent event);
  // The end of the input: never yields a chunk; warns when no terminal event came.
  Chunks finish();

  WarningContext& warnings() { return warnings_; }

 private:
  using TextPart = ChatCompletionsStreamTextParts::Part;

  Chunks emit(ChatCompletionsStreamDelta delta,
              std::optional<ChatCompletionsFinishReason> finish_reason = std::nullopt,
              std::optional<std::string> obfuscation = std::nullopt);
  ChatCompletionsStreamChunk chunk(ChatCompletionsStreamDelta delta,
                                   std::optional<ChatCompletionsFinishReason> finish_reason,
                                   std::optional<std::string> obfuscation) const;
  void observe_response_header(OpenResponsesResponse& response);
  Chunks terminal(OpenResponsesResponse response);
  Chunks error(const OpenResponsesStreamEvent::Error& event);
  Chunks output_item_added(OutputItem item);
  Chunks output_item_done(OutputItem& item);
  Chunks tool_call_delta(ChatCompletionsToolKind kind, const std::string& item_id, std::string text,
                         std::optional<std::string> obfuscation);
  Chunks tool_call_text_done(ChatCompletionsToolKind kind, const std::string& item_id,
                             const std::string& done);
  Chunks part_text(const TextPart& part, std::string text,
                   std::optional<std::string> obfuscation = std::nullopt);
  Chunks part_done(const TextPart& part, const std::string& done, std::string_view field);
  Chunks content_part_done(const std::string& item_id, ChatCompletionsPartList list, uint64_t index,
                           const ContentPart& part);
  Chunks content_parts_done(const std::string& item_id, ChatCompletionsPartList list,
                            const std::vector<ContentPart>& parts);
  void warn_output_text_logprobs(const std::vector<LogProb>& logprobs);

  WarningContext warnings_;
  ChatCompletionsChunkHeader header_;
  ChatCompletionsStreamToolCalls tool_calls_;
  ChatCompletionsStreamTextParts texts_;
  bool header_seen_ = false;
  bool role_chunk_sent_ = false;
  bool any_event_seen_ = false;
  bool terminal_seen_ = false;
  bool missing_header_warned_ = false;
};

}  // namespace vantorel

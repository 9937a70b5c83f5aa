// Collects a Chat Completions chunk stream into the whole response it describes.
// Only the first choice of each chunk counts; texts are appended in place and
// tool calls are gathered by their index, as every reader of the stream gathers them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/convert/tool_call_accum.h"
#include "chat_completions/convert/tool_calls_by_index.h"
#include "chat_completions/response.h"
#include "chat_completions/settings.h"
#include "chat_completions/stream_chunk.h"
#include "chat_completions/tools.h"
#include "convert/warning.h"
#include "json/value.h"

namespace vantorel {

class ChatCompletionsResponseCollector {
 public:
  using Event = ChatCompletionsStreamChunk;
  using Response = ChatCompletionsOpenAiResponse;

  // The event that ends a stream, as the warning for a stream without it names it.
  static constexpr std::string_view end_field = "finish_reason";
  static constexpr std::string_view end_event = "a finish_reason chunk";

  void push(Event chunk);
  Converted<Response> finalize();
  bool end_seen() const { return finish_seen_; }

 private:
  std::optional<uint64_t> created_;
  // The usage of the last chunk that carried one, whether or not it also had a
  // choice: some servers send it on the finish_reason chunk.
  std::optional<ChatCompletionsUsage> usage_;
  std::string content_;
  std::string reasoning_content_;
  std::string refusal_;
  WarningContext warnings_;
  std::optional<std::string> id_;  // set exactly when the first chunk came
  std::optional<std::string> object_;
  std::optional<std::string> model_;
  std::optional<std::string> system_fingerprint_;
  std::optional<std::string> service_tier_;
  std::optional<std::string> role_;
  // Marked as announced as the stage into Open Responses would announce them, so a
  // call keeps the id the stage gave it.
  ChatCompletionsToolCallsByIndex<ChatCompletionsToolCallAccum> tool_calls_;
  bool finish_seen_ = false;
  bool choices_warned_ = false;
  bool logprobs_warned_ = false;
  std::optional<ChatCompletionsFinishReason> finish_reason_;
};

}  // namespace vantorel

// Collects a Chat Completions chunk stream into the whole response it describes.
// Only the first choice of each chunk counts; texts are appended in place and
// tool calls are assembled by their index.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_completions/convert/choice_parts.h"
#include "chat_completions/response.h"
#include "chat_completions/settings.h"
#include "chat_completions/stream_chunk.h"
#include "chat_completions/tools.h"
#include "collect/response_collector.h"
#include "convert/warning.h"

namespace vantorel {

// One tool call being assembled; its kind, id and name come from the delta that
// created it, later deltas only add argument text.
struct ChatCompletionsToolCallAccum {
  using Kind = ChatCompletionsToolKind;
  Kind kind = Kind::Function;
  std::string id;
  std::string name;
  std::string arguments;  // function arguments or custom input
};

struct ChatCompletionsResponseCollector {
  std::optional<uint64_t> created;
  // The usage of the last chunk that carried one, whether or not it also had a
  // choice: some servers send it on the finish_reason chunk.
  std::optional<ChatCompletionsUsage> usage;
  std::string content;
  std::string reasoning_content;
  std::string refusal;
  std::vector<ConversionWarning> warnings;
  std::optional<std::string> id;  // set exactly when the first chunk came
  std::optional<std::string> object;
  std::optional<std::string> model;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  std::optional<std::string> role;
  std::map<uint32_t, ChatCompletionsToolCallAccum> tool_calls;
  bool started = false;
  bool finish_seen = false;
  bool choices_warned = false;
  bool logprobs_warned = false;
  bool finalized = false;
  std::optional<ChatCompletionsFinishReason> finish_reason;
};

// Throws ConvertError (InvalidInput) once the collector is finalized.
void chat_completions_collector_push(ChatCompletionsResponseCollector& collector,
                                     ChatCompletionsStreamChunk chunk);

// Ends the collection whatever the outcome; throws ConvertError (InvalidInput)
// when it was already ended or no chunk came.
Converted<ChatCompletionsOpenAiResponse> chat_completions_collector_finalize(
    ChatCompletionsResponseCollector& collector);

// One finished tool call per accumulator, in ascending index; gaps close up.
std::vector<ChatCompletionsToolCall> chat_completions_collector_tool_calls_in_index_order(
    std::map<uint32_t, ChatCompletionsToolCallAccum> tool_calls);

// The collector for the dynamic layer (stream/dynamic.h).
struct ChatCompletionsCollectorStage {
  using State = ChatCompletionsResponseCollector;
  using Event = ChatCompletionsStreamChunk;
  using Response = ChatCompletionsOpenAiResponse;
  static Event read_event(JsonValue&& value);
  static void push(State& state, Event chunk);
  static Converted<Response> finalize(State& state);
  static JsonValue write_response(const Response& response);
};

std::unique_ptr<ResponseCollector> new_chat_completions_response_collector();

}  // namespace vantorel

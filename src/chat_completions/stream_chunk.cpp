#include "chat_completions/stream_chunk.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

ChatCompletionsStreamChunk chat_completions_stream_chunk_from_json_value(const JsonValue& value) {
  return read_from_value<ChatCompletionsStreamChunk>(value);
}

ChatCompletionsStreamChunk chat_completions_stream_chunk_from_json_value(JsonValue&& value) {
  OwnedValueSource src(&value);
  ChatCompletionsStreamChunk out{};
  read(src, out);
  return out;
}

JsonValue chat_completions_stream_chunk_to_json_value(const ChatCompletionsStreamChunk& chunk) {
  return to_json_value(chunk);
}

}  // namespace vantorel

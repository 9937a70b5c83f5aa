// The OpenAI Chat Completions entry in the dialect table.
#pragma once

#include "chat_completions/convert/collector.h"
#include "chat_completions/convert/decompose_to_stream.h"
#include "chat_completions/convert/request_from_open_responses.h"
#include "chat_completions/convert/request_into_open_responses.h"
#include "chat_completions/convert/response_from_open_responses.h"
#include "chat_completions/convert/response_into_open_responses.h"
#include "chat_completions/convert/stream_from_open_responses.h"
#include "chat_completions/convert/stream_into_open_responses.h"
#include "chat_completions/request.h"
#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
#include "convert/format.h"

namespace vantorel {

// Binds ApiFormat::OpenAiChatCompletions to the Chat Completions payload types, readers, writers,
// hub converters and stream stages, in the shape dialect.h lays out.
struct ChatCompletionsDialect {
  static constexpr ApiFormat format = ApiFormat::OpenAiChatCompletions;

  // Unlike the Anthropic entry, this declares no strips_through_hub, so StripsThroughHub is not
  // satisfied for Chat Completions requests.
  struct Requests {
    using Type = ChatCompletionsOpenAiRequest;
    static constexpr auto read = read_from_text<ChatCompletionsOpenAiRequest>;
    static constexpr auto write = write_json_text<ChatCompletionsOpenAiRequest>;
    static constexpr auto into_hub = chat_completions_request_into_open_responses;
    static constexpr auto from_hub = chat_completions_request_from_open_responses;
  };

  struct Responses {
    using Type = ChatCompletionsOpenAiResponse;
    static constexpr auto read = read_from_text<ChatCompletionsOpenAiResponse>;
    static constexpr auto write = write_json_text<ChatCompletionsOpenAiResponse>;
    static constexpr auto into_hub = chat_completions_response_into_open_responses;
    static constexpr auto from_hub = chat_completions_response_from_open_responses;
  };

  // Decomposition yields ChatCompletionsStreamChunk values, which are written out through
  // write_json_text as dialect.h states.
  struct Decomposition {
    using Event = ChatCompletionsStreamChunk;
    static constexpr auto decompose = chat_completions_response_decompose_to_stream;
  };

  using Collector = ChatCompletionsResponseCollector;
  using StreamIntoHub = ChatCompletionsIntoOpenResponsesStreamConverter;
  using StreamFromHub = ChatCompletionsFromOpenResponsesStreamConverter;
};

}  // namespace vantorel

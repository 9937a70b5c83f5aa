// The Anthropic Messages entry in the dialect table.
#pragma once

#include "anthropic/convert/collector.h"
#include "anthropic/convert/decompose_to_stream.h"
#include "anthropic/convert/request_from_open_responses.h"
#include "anthropic/convert/request_into_open_responses.h"
#include "anthropic/convert/response_from_open_responses.h"
#include "anthropic/convert/response_into_open_responses.h"
#include "anthropic/convert/stream_from_open_responses.h"
#include "anthropic/convert/stream_into_open_responses.h"
#include "anthropic/request.h"
#include "anthropic/response.h"
#include "anthropic/stream_event.h"
#include "convert/format.h"

namespace vantorel {

// Binds ApiFormat::AnthropicMessages to its payload types, text readers and writers, hub
// converters and stream stages, in the shape dialect.h lays out, so the router can take each
// payload source to hub to target.
struct AnthropicMessagesDialect {
  static constexpr ApiFormat format = ApiFormat::AnthropicMessages;

  struct Requests {
    using Type = AnthropicRequest;
    // Reading and writing use the shared templates instantiated for the Anthropic types; only the
    // hub converters are specific to this dialect.
    static constexpr auto read = read_from_text<AnthropicRequest>;
    static constexpr auto write = write_json_text<AnthropicRequest>;
    static constexpr auto into_hub = anthropic_request_into_open_responses;
    static constexpr auto from_hub = anthropic_request_from_open_responses;
    // With strip_encrypted_reasoning, a request into its own format drops its
    // signatures and redacted thinking on the way through the hub.
    static constexpr bool strips_through_hub = true;
  };

  struct Responses {
    using Type = AnthropicResponse;
    static constexpr auto read = read_from_text<AnthropicResponse>;
    static constexpr auto write = write_json_text<AnthropicResponse>;
    static constexpr auto into_hub = anthropic_response_into_open_responses;
    static constexpr auto from_hub = anthropic_response_from_open_responses;
  };

  struct Decomposition {
    using Event = AnthropicStreamEvent;
    // Turns one whole AnthropicResponse into the AnthropicStreamEvent sequence that would have
    // produced it.
    static constexpr auto decompose = anthropic_response_decompose_to_stream;
  };

  using Collector = AnthropicResponseCollector;
  using StreamIntoHub = AnthropicIntoOpenResponsesStreamConverter;
  using StreamFromHub = AnthropicFromOpenResponsesStreamConverter;
};

}  // namespace vantorel

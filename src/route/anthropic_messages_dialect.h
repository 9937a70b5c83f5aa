// The Anthropic Messages entry in the dialect table.
#pragma once

#include "anthropic/convert/request_from_open_responses.h"
#include "anthropic/request.h"
#include "anthropic/response.h"
#include "convert/format.h"

namespace vantorel {

struct AnthropicMessagesDialect {
  static constexpr ApiFormat format = ApiFormat::AnthropicMessages;

  struct Requests {
    using Type = AnthropicRequest;
    static constexpr auto read = anthropic_request_from_json_text;
    static constexpr auto write = anthropic_request_write_json;
    static constexpr auto from_hub = anthropic_request_from_open_responses;
  };

  struct Responses {
    using Type = AnthropicResponse;
    static constexpr auto read = anthropic_response_from_json_text;
    static constexpr auto write = anthropic_response_write_json;
  };
};

}  // namespace vantorel

// The Anthropic Messages entry in the dialect table. Its requests and responses
// are read and written; its converters are not built yet, so every conversion,
// stream, collector and decomposition that needs one is refused by name.
#pragma once

#include "anthropic/request.h"
#include "anthropic/response.h"
#include "convert/format.h"

namespace vantorel {

struct AnthropicMessagesDialect {
  static constexpr ApiFormat format = ApiFormat::AnthropicMessages;

  struct Requests {
    using Type = AnthropicRequest;
    static constexpr auto read = read_from_text<AnthropicRequest>;
    static constexpr auto write = write_json_text<AnthropicRequest>;
    // Stripping encrypted reasoning from a request in its own format takes it
    // through the hub and back.
    static constexpr bool strips_through_hub = true;
  };

  struct Responses {
    using Type = AnthropicResponse;
    static constexpr auto read = read_from_text<AnthropicResponse>;
    static constexpr auto write = write_json_text<AnthropicResponse>;
  };
};

}  // namespace vantorel

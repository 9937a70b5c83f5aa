// The dialect table: one entry per format. `f` is called with
// std::type_identity<Dialect> of the format's entry.
#pragma once

#include <type_traits>

#include "convert/error.h"
#include "convert/format.h"
#include "route/anthropic_messages_dialect.h"
#include "route/chat_completions_dialect.h"
#include "route/open_responses_dialect.h"

namespace vantorel {

// Every pair goes through this dialect.
using HubDialect = OpenResponsesDialect;

template <class F>
decltype(auto) with_dialect(ApiFormat format, F&& f) {
  switch (format) {
    case ApiFormat::OpenResponses:
      return f(std::type_identity<OpenResponsesDialect>{});
    case ApiFormat::OpenAiChatCompletions:
      return f(std::type_identity<ChatCompletionsDialect>{});
    case ApiFormat::AnthropicMessages:
      return f(std::type_identity<AnthropicMessagesDialect>{});
  }
  // Formats only come from parse_format_name, so this is never reached.
  throw ConvertError::invalid_input("unknown format");
}

}  // namespace vantorel

// The dialect table: one entry per format.
#pragma once

#include <concepts>
#include <type_traits>

#include "convert/error.h"
#include "convert/format.h"
#include "open_responses/stream_event.h"
#include "route/anthropic_messages_dialect.h"
#include "route/chat_completions_dialect.h"
#include "route/dialect.h"
#include "route/open_responses_dialect.h"

namespace vantorel {

// Every pair goes through this dialect.
using HubDialect = OpenResponsesDialect;

template <class D>
concept ConvertsPayloads = ConvertsIntoHub<RequestPayloads, D, OpenResponsesRequest> &&
    ConvertsFromHub<RequestPayloads, D, OpenResponsesRequest> &&
    ConvertsIntoHub<ResponsePayloads, D, OpenResponsesResponse> &&
    ConvertsFromHub<ResponsePayloads, D, OpenResponsesResponse>;

// Both stream stages, meeting the hub's events.
template <class D>
concept StreamsThroughHub = StreamsIntoHub<D> && StreamsFromHub<D> &&
    std::same_as<typename D::StreamIntoHub::OutputEvent, OpenResponsesStreamEvent> &&
    std::same_as<typename D::StreamFromHub::InputEvent, OpenResponsesStreamEvent>;

// A built piece whose shape is off would pass as missing and be refused at run
// time; these keep the built entries whole.
static_assert(ConvertsPayloads<HubDialect> && Decomposes<HubDialect> && Collects<HubDialect>);
static_assert(ConvertsPayloads<ChatCompletionsDialect> && Decomposes<ChatCompletionsDialect> &&
              Collects<ChatCompletionsDialect> && StreamsThroughHub<ChatCompletionsDialect>);
static_assert(ConvertsPayloads<AnthropicMessagesDialect> && Decomposes<AnthropicMessagesDialect> &&
              Collects<AnthropicMessagesDialect> && StreamsThroughHub<AnthropicMessagesDialect>);

// Calls `f` with std::type_identity of the format's entry.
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

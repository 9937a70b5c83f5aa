// The dialect table: one entry per format.
#pragma once

#include <concepts>
#include <type_traits>

#include "convert/error.h"
#include "convert/format.h"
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

// The events of a dialect's stream, as its decomposition writes them.
template <class D>
using StreamEventOf = typename D::Decomposition::Event;

// A dialect's collector reads the events its decomposition writes.
template <class D>
concept StreamsOneEvent =
    Decomposes<D> && Collects<D> && std::same_as<typename D::Collector::Event, StreamEventOf<D>>;

// Both stream stages, between those events and the hub's.
template <class D>
concept StreamsThroughHub = StreamsOneEvent<D> && StreamsIntoHub<D> && StreamsFromHub<D> &&
    std::same_as<typename D::StreamIntoHub::InputEvent, StreamEventOf<D>> &&
    std::same_as<typename D::StreamIntoHub::OutputEvent, StreamEventOf<HubDialect>> &&
    std::same_as<typename D::StreamFromHub::InputEvent, StreamEventOf<HubDialect>> &&
    std::same_as<typename D::StreamFromHub::OutputEvent, StreamEventOf<D>>;

// A built piece whose shape is off would pass as missing and be refused at run
// time; these keep the built entries whole.
static_assert(ConvertsPayloads<HubDialect> && StreamsOneEvent<HubDialect>);
static_assert(ConvertsPayloads<ChatCompletionsDialect> &&
              StreamsThroughHub<ChatCompletionsDialect>);
static_assert(ConvertsPayloads<AnthropicMessagesDialect> &&
              StripsThroughHub<RequestPayloads, AnthropicMessagesDialect> &&
              StreamsThroughHub<AnthropicMessagesDialect>);
// Their streams end with an event of their own, which a collection warns without.
static_assert(EndEventCollector<ChatCompletionsDialect::Collector> &&
              EndEventCollector<AnthropicMessagesDialect::Collector>);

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

// The classes of Open Responses stream events that consumers treat alike: header
// events open a response, terminal events end it, and silent events only close or
// mark what earlier events already carried.
#pragma once

#include <type_traits>

#include "open_responses/stream_event.h"

namespace vantorel {

// Carries a snapshot of the response before any output is final.
template <class E>
concept OpenResponsesHeaderEvent = std::is_same_v<E, OpenResponsesStreamEvent::ResponseCreated> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ResponseQueued> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ResponseInProgress>;

// Carries the whole finished response.
template <class E>
concept OpenResponsesTerminalEvent =
    std::is_same_v<E, OpenResponsesStreamEvent::ResponseCompleted> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ResponseFailed> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ResponseIncomplete>;

// Repeats what the deltas and added events already said, or only marks progress.
// output_text.done is left out: its logprobs are news to a consumer of the deltas;
// so is output_item.done: a call's name may be whole only there.
template <class E>
concept OpenResponsesSilentEvent = std::is_same_v<E, OpenResponsesStreamEvent::ContentPartDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::RefusalDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ReasoningDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ReasoningSummaryPartAdded> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ReasoningSummaryPartDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::ReasoningSummaryTextDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::FunctionCallArgumentsDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::CustomToolCallInputDone> ||
    std::is_same_v<E, OpenResponsesStreamEvent::WebSearchCallInProgress> ||
    std::is_same_v<E, OpenResponsesStreamEvent::WebSearchCallSearching> ||
    std::is_same_v<E, OpenResponsesStreamEvent::WebSearchCallCompleted> ||
    std::is_same_v<E, OpenResponsesStreamEvent::Keepalive>;

}  // namespace vantorel

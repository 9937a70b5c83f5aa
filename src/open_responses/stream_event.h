// One event of an Open Responses response stream, as the stream converters, the
// collector and the decomposer read and write it.
//
// Every event is a plain described record; the union adds what the engine's
// tagged unions do not have: two read-only alias tags. Unrecognised tags read
// as `Unknown`, which keeps nothing and is written back as {"type":"Unknown"}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "de/describe.h"
#include "de/io.h"
#include "open_responses/content.h"
#include "open_responses/items.h"
#include "open_responses/response.h"

namespace vantorel {

// Events alike but for the variant their errors name share one description.

// Response lifecycle: each carries a snapshot of the whole response.
template <FixedName Expecting>
struct OpenResponsesResponseEvent {
  // Required as in every known event; the 0 initializer only matters for an event built in code,
  // since a read one must carry the key.
  uint64_t sequence_number = 0;
  // Read through the full OpenResponsesResponse description, so a snapshot missing any of its six
  // required keys fails the whole event, and its null-written keys reappear when the event is
  // written.
  OpenResponsesResponse response;
  using E = OpenResponsesResponseEvent;
  // Each instantiation with its own name text is a distinct type, so the six lifecycle events can
  // be held and picked out by type as separate alternatives of the std::variant.
  static constexpr std::string_view expecting = Expecting.view();
  // In array form this reads as two elements: the sequence number, then the whole response.
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number), req("response", &E::response));
};

// Output items and content parts, whole.
template <FixedName Expecting>
struct OpenResponsesOutputItemEvent {
  // sequence_number comes first in every event here but Unknown, so the first element of any array
  // form is the sequence number.
  uint64_t sequence_number = 0;
  uint64_t output_index = 0;
  // A whole OutputItem read through its own description; the added and done events share this
  // layout and differ only in tag and name text.
  OutputItem item;
  using E = OpenResponsesOutputItemEvent;
  static constexpr std::string_view expecting = Expecting.view();
  // Unlike the content part events there is no item_id key; these events are addressed by
  // output_index alone.
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number),
                      req("output_index", &E::output_index), req("item", &E::item));
};
// Content part events address a part by item_id, output_index and content_index, all required, and
// carry the part whole.
template <FixedName Expecting>
struct OpenResponsesContentPartEvent {
  // This layout puts item_id before output_index, the reverse of the web search events further
  // down.
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  ContentPart part;
  using E = OpenResponsesContentPartEvent;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number), req("item_id", &E::item_id),
                      req("output_index", &E::output_index),
                      req("content_index", &E::content_index), req("part", &E::part));
};

// Output text. `logprobs` has no absent state: a missing list is an empty one.
struct OpenResponsesStreamEventOutputTextDelta {
  // The first four keys match the content part events in the same order, so array positions 0 to 3
  // mean the same in both.
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  // Required even when empty; a text delta event without a delta key does not read.
  std::string delta;
  std::vector<LogProb> logprobs;
  std::optional<std::string> obfuscation;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::OutputTextDelta";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventOutputTextDelta::sequence_number),
      req("item_id", &OpenResponsesStreamEventOutputTextDelta::item_id),
      req("output_index", &OpenResponsesStreamEventOutputTextDelta::output_index),
      req("content_index", &OpenResponsesStreamEventOutputTextDelta::content_index),
      req("delta", &OpenResponsesStreamEventOutputTextDelta::delta),
      dflt("logprobs", &OpenResponsesStreamEventOutputTextDelta::logprobs),
      opt("obfuscation", &OpenResponsesStreamEventOutputTextDelta::obfuscation));
};
// Same addressing as the delta, with text in place of delta; logprobs is again dflt, so the done
// event may omit it too.
struct OpenResponsesStreamEventOutputTextDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  std::string text;
  std::vector<LogProb> logprobs;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::OutputTextDone";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventOutputTextDone::sequence_number),
      req("item_id", &OpenResponsesStreamEventOutputTextDone::item_id),
      req("output_index", &OpenResponsesStreamEventOutputTextDone::output_index),
      req("content_index", &OpenResponsesStreamEventOutputTextDone::content_index),
      req("text", &OpenResponsesStreamEventOutputTextDone::text),
      dflt("logprobs", &OpenResponsesStreamEventOutputTextDone::logprobs));
};
// annotation_index is required while annotation is opt, so an event naming an index but carrying
// no annotation still reads.
struct OpenResponsesStreamEventOutputTextAnnotationAdded {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  uint64_t annotation_index = 0;
  // As an opt entry it is left out on writing when empty, while annotation_index is always
  // written, 0 included.
  std::optional<Annotation> annotation;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::OutputTextAnnotationAdded";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventOutputTextAnnotationAdded::sequence_number),
      req("item_id", &OpenResponsesStreamEventOutputTextAnnotationAdded::item_id),
      req("output_index", &OpenResponsesStreamEventOutputTextAnnotationAdded::output_index),
      req("content_index", &OpenResponsesStreamEventOutputTextAnnotationAdded::content_index),
      req("annotation_index", &OpenResponsesStreamEventOutputTextAnnotationAdded::annotation_index),
      opt("annotation", &OpenResponsesStreamEventOutputTextAnnotationAdded::annotation));
};

// Refusal and reasoning text.
struct OpenResponsesStreamEventRefusalDelta {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  std::string delta;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::RefusalDelta";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventRefusalDelta::sequence_number),
      req("item_id", &OpenResponsesStreamEventRefusalDelta::item_id),
      req("output_index", &OpenResponsesStreamEventRefusalDelta::output_index),
      req("content_index", &OpenResponsesStreamEventRefusalDelta::content_index),
      req("delta", &OpenResponsesStreamEventRefusalDelta::delta));
};
struct OpenResponsesStreamEventRefusalDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  // The final text sits under "refusal", not "text" as in the output text and reasoning done
  // events.
  std::string refusal;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::RefusalDone";
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &OpenResponsesStreamEventRefusalDone::sequence_number),
                      req("item_id", &OpenResponsesStreamEventRefusalDone::item_id),
                      req("output_index", &OpenResponsesStreamEventRefusalDone::output_index),
                      req("content_index", &OpenResponsesStreamEventRefusalDone::content_index),
                      req("refusal", &OpenResponsesStreamEventRefusalDone::refusal));
};
// Also selected by the read-only tag "response.reasoning_text.delta"; an event read that way is
// written back under "response.reasoning.delta".
struct OpenResponsesStreamEventReasoningDelta {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::ReasoningDelta";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventReasoningDelta::sequence_number),
      req("item_id", &OpenResponsesStreamEventReasoningDelta::item_id),
      req("output_index", &OpenResponsesStreamEventReasoningDelta::output_index),
      req("content_index", &OpenResponsesStreamEventReasoningDelta::content_index),
      req("delta", &OpenResponsesStreamEventReasoningDelta::delta),
      opt("obfuscation", &OpenResponsesStreamEventReasoningDelta::obfuscation));
};
// Also selected by "response.reasoning_text.done" on reading, and written back under
// "response.reasoning.done".
struct OpenResponsesStreamEventReasoningDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t content_index = 0;
  // Same layout as ReasoningSummaryTextDone except content_index, where that record has
  // summary_index.
  std::string text;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::ReasoningDone";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventReasoningDone::sequence_number),
      req("item_id", &OpenResponsesStreamEventReasoningDone::item_id),
      req("output_index", &OpenResponsesStreamEventReasoningDone::output_index),
      req("content_index", &OpenResponsesStreamEventReasoningDone::content_index),
      req("text", &OpenResponsesStreamEventReasoningDone::text));
};

// Reasoning summary parts, addressed by `summary_index`.
template <FixedName Expecting>
struct OpenResponsesReasoningSummaryPartEvent {
  // Summary parts are addressed by summary_index where content events use content_index; otherwise
  // the key order is the same.
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t summary_index = 0;
  // The same ContentPart type the content part events carry, so any part that reads there reads
  // here.
  ContentPart part;
  using E = OpenResponsesReasoningSummaryPartEvent;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number), req("item_id", &E::item_id),
                      req("output_index", &E::output_index),
                      req("summary_index", &E::summary_index), req("part", &E::part));
};
struct OpenResponsesStreamEventReasoningSummaryTextDelta {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t summary_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::ReasoningSummaryTextDelta";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventReasoningSummaryTextDelta::sequence_number),
      req("item_id", &OpenResponsesStreamEventReasoningSummaryTextDelta::item_id),
      req("output_index", &OpenResponsesStreamEventReasoningSummaryTextDelta::output_index),
      req("summary_index", &OpenResponsesStreamEventReasoningSummaryTextDelta::summary_index),
      req("delta", &OpenResponsesStreamEventReasoningSummaryTextDelta::delta),
      opt("obfuscation", &OpenResponsesStreamEventReasoningSummaryTextDelta::obfuscation));
};
// Final summary text for one summary_index, under "text".
struct OpenResponsesStreamEventReasoningSummaryTextDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  uint64_t summary_index = 0;
  std::string text;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::ReasoningSummaryTextDone";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventReasoningSummaryTextDone::sequence_number),
      req("item_id", &OpenResponsesStreamEventReasoningSummaryTextDone::item_id),
      req("output_index", &OpenResponsesStreamEventReasoningSummaryTextDone::output_index),
      req("summary_index", &OpenResponsesStreamEventReasoningSummaryTextDone::summary_index),
      req("text", &OpenResponsesStreamEventReasoningSummaryTextDone::text));
};

// Tool call input. The texts are kept as sent, never parsed as JSON.
template <FixedName Expecting>
struct OpenResponsesToolInputDeltaEvent {
  // Shared by function call argument deltas and custom tool input deltas; both address the call by
  // item_id and output_index only, with no content index.
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
  using E = OpenResponsesToolInputDeltaEvent;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number), req("item_id", &E::item_id),
                      req("output_index", &E::output_index), req("delta", &E::delta),
                      opt("obfuscation", &E::obfuscation));
};
// Not a template like the delta: the full text is under "arguments" here but "input" in the custom
// tool done event, so the two layouts differ.
struct OpenResponsesStreamEventFunctionCallArgumentsDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  std::string arguments;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::FunctionCallArgumentsDone";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventFunctionCallArgumentsDone::sequence_number),
      req("item_id", &OpenResponsesStreamEventFunctionCallArgumentsDone::item_id),
      req("output_index", &OpenResponsesStreamEventFunctionCallArgumentsDone::output_index),
      req("arguments", &OpenResponsesStreamEventFunctionCallArgumentsDone::arguments));
};
struct OpenResponsesStreamEventCustomToolCallInputDone {
  uint64_t sequence_number = 0;
  std::string item_id;
  uint64_t output_index = 0;
  std::string input;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::CustomToolCallInputDone";
  static constexpr auto fields = std::make_tuple(
      req("sequence_number", &OpenResponsesStreamEventCustomToolCallInputDone::sequence_number),
      req("item_id", &OpenResponsesStreamEventCustomToolCallInputDone::item_id),
      req("output_index", &OpenResponsesStreamEventCustomToolCallInputDone::output_index),
      req("input", &OpenResponsesStreamEventCustomToolCallInputDone::input));
};

// Web search call progress; these declare `output_index` before `item_id`.
template <FixedName Expecting>
struct OpenResponsesWebSearchCallEvent {
  // Because position fixes the array form, [3, 0, "ws_1"] reads here as sequence_number 3,
  // output_index 0, item_id "ws_1"; the three events carry nothing else.
  uint64_t sequence_number = 0;
  uint64_t output_index = 0;
  std::string item_id;
  using E = OpenResponsesWebSearchCallEvent;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &E::sequence_number),
                      req("output_index", &E::output_index), req("item_id", &E::item_id));
};

// Its only field is sequence_number, written under the tag "keepalive".
struct OpenResponsesStreamEventKeepalive {
  uint64_t sequence_number = 0;
  static constexpr std::string_view expecting =
      "struct variant OpenResponsesStreamEvent::Keepalive";
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &OpenResponsesStreamEventKeepalive::sequence_number));
};

// `code` and `param` are optional; the array form may also leave them off its
// end, though `message` still needs a place for `code` (null at least) before it.
// The payload servers nest under "error"; its "type" is not kept.
struct OpenResponsesStreamErrorPayload {
  // All three keys are dflt, so an empty nested object reads; the error hook then ignores a
  // payload that has no message.
  std::optional<std::string> code;
  // Optional here, unlike in the Error record, so the nested object can be read before deciding
  // whether it supplies the message.
  std::optional<std::string> message;
  std::optional<std::string> param;
  static constexpr std::string_view expecting = "struct OpenResponsesStreamErrorPayload";
  static constexpr auto fields =
      std::make_tuple(dflt("code", &OpenResponsesStreamErrorPayload::code),
                      dflt("message", &OpenResponsesStreamErrorPayload::message),
                      dflt("param", &OpenResponsesStreamErrorPayload::param));
};

// An error event as it may arrive: the fields at the top, or nested under "error".
struct OpenResponsesStreamEventErrorForms {
  // A read-side superset of Error: the flat keys plus the nested payload, all but sequence_number
  // defaulted, so either form reads before the message check.
  uint64_t sequence_number = 0;
  // The flat trio, each dflt, so an event carrying only the nested form reads with all three
  // empty.
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> param;
  // Filled only from an "error" key; it never reaches the kept event, which has no nested member.
  std::optional<OpenResponsesStreamErrorPayload> error;
  // Carries the same expecting text as Error, so both records name the Error variant.
  static constexpr std::string_view expecting = "struct variant OpenResponsesStreamEvent::Error";
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &OpenResponsesStreamEventErrorForms::sequence_number),
                      dflt("code", &OpenResponsesStreamEventErrorForms::code),
                      dflt("message", &OpenResponsesStreamEventErrorForms::message),
                      dflt("param", &OpenResponsesStreamEventErrorForms::param),
                      lenient(dflt("error", &OpenResponsesStreamEventErrorForms::error)));
};

// The record kept and written: message is a plain required string, so a held Error always has a
// message, even one that arrived nested.
struct OpenResponsesStreamEventError {
  // With no nested member here, writing always produces the flat form.
  uint64_t sequence_number = 0;
  std::optional<std::string> code;
  // Never absent: when neither form has a message the read hook reports it as a missing field
  // instead of leaving it empty.
  std::string message;
  std::optional<std::string> param;
  static constexpr std::string_view expecting = "struct variant OpenResponsesStreamEvent::Error";
  // In array form code must hold a place before message, as in [5, null, "boom"], which reads as
  // sequence 5, no code, message "boom", no param.
  static constexpr auto fields =
      std::make_tuple(req("sequence_number", &OpenResponsesStreamEventError::sequence_number),
                      dflt("code", &OpenResponsesStreamEventError::code),
                      req("message", &OpenResponsesStreamEventError::message),
                      dflt("param", &OpenResponsesStreamEventError::param));

  // Written flat; read flat or, in object form, nested: the top-level fields win,
  // and without a top-level message the nested object supplies all three. Defined
  // where the event is read (stream_event.cpp).
  template <class S>
  static void read_hook(S& src, OpenResponsesStreamEventError& out);
};

// Any other type: nothing of the event is kept, not even its sequence number.
struct OpenResponsesStreamEventUnknown {
  static constexpr std::string_view expecting = "struct variant OpenResponsesStreamEvent::Unknown";
  // An empty tuple, so the record has no field to read or write; the variant's fallback alone
  // selects it.
  static constexpr auto fields = std::make_tuple();
};

// Wraps one std::variant: reading picks the alternative from the type text through tags and
// read_aliases, and writing emits the tag matching the held alternative's index.
struct OpenResponsesStreamEvent {
  using ResponseCreated =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseCreated">;
  using ResponseQueued =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseQueued">;
  using ResponseInProgress =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseInProgress">;
  using ResponseCompleted =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseCompleted">;
  using ResponseFailed =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseFailed">;
  using ResponseIncomplete =
      OpenResponsesResponseEvent<"struct variant OpenResponsesStreamEvent::ResponseIncomplete">;
  using OutputItemAdded =
      OpenResponsesOutputItemEvent<"struct variant OpenResponsesStreamEvent::OutputItemAdded">;
  using OutputItemDone =
      OpenResponsesOutputItemEvent<"struct variant OpenResponsesStreamEvent::OutputItemDone">;
  using ContentPartAdded =
      OpenResponsesContentPartEvent<"struct variant OpenResponsesStreamEvent::ContentPartAdded">;
  using ContentPartDone =
      OpenResponsesContentPartEvent<"struct variant OpenResponsesStreamEvent::ContentPartDone">;
  using OutputTextDelta = OpenResponsesStreamEventOutputTextDelta;
  using OutputTextDone = OpenResponsesStreamEventOutputTextDone;
  using OutputTextAnnotationAdded = OpenResponsesStreamEventOutputTextAnnotationAdded;
  using RefusalDelta = OpenResponsesStreamEventRefusalDelta;
  using RefusalDone = OpenResponsesStreamEventRefusalDone;
  using ReasoningDelta = OpenResponsesStreamEventReasoningDelta;
  using ReasoningDone = OpenResponsesStreamEventReasoningDone;
  using ReasoningSummaryPartAdded = OpenResponsesReasoningSummaryPartEvent<
      "struct variant OpenResponsesStreamEvent::ReasoningSummaryPartAdded">;
  using ReasoningSummaryPartDone = OpenResponsesReasoningSummaryPartEvent<
      "struct variant OpenResponsesStreamEvent::ReasoningSummaryPartDone">;
  using ReasoningSummaryTextDelta = OpenResponsesStreamEventReasoningSummaryTextDelta;
  using ReasoningSummaryTextDone = OpenResponsesStreamEventReasoningSummaryTextDone;
  using FunctionCallArgumentsDelta = OpenResponsesToolInputDeltaEvent<
      "struct variant OpenResponsesStreamEvent::FunctionCallArgumentsDelta">;
  using FunctionCallArgumentsDone = OpenResponsesStreamEventFunctionCallArgumentsDone;
  using CustomToolCallInputDelta = OpenResponsesToolInputDeltaEvent<
      "struct variant OpenResponsesStreamEvent::CustomToolCallInputDelta">;
  using CustomToolCallInputDone = OpenResponsesStreamEventCustomToolCallInputDone;
  using WebSearchCallInProgress = OpenResponsesWebSearchCallEvent<
      "struct variant OpenResponsesStreamEvent::WebSearchCallInProgress">;
  using WebSearchCallSearching = OpenResponsesWebSearchCallEvent<
      "struct variant OpenResponsesStreamEvent::WebSearchCallSearching">;
  using WebSearchCallCompleted = OpenResponsesWebSearchCallEvent<
      "struct variant OpenResponsesStreamEvent::WebSearchCallCompleted">;
  using Keepalive = OpenResponsesStreamEventKeepalive;
  using Error = OpenResponsesStreamEventError;
  using Unknown = OpenResponsesStreamEventUnknown;

  // Alternative order is tag order: index i from 0 to 29 is written as tags[i], e.g. index 10,
  // OutputTextDelta, as "response.output_text.delta"; Unknown must stay last, at 30.
  std::variant<ResponseCreated, ResponseQueued, ResponseInProgress, ResponseCompleted,
               ResponseFailed, ResponseIncomplete, OutputItemAdded, OutputItemDone,
               ContentPartAdded, ContentPartDone, OutputTextDelta, OutputTextDone,
               OutputTextAnnotationAdded, RefusalDelta, RefusalDone, ReasoningDelta, ReasoningDone,
               ReasoningSummaryPartAdded, ReasoningSummaryPartDone, ReasoningSummaryTextDelta,
               ReasoningSummaryTextDone, FunctionCallArgumentsDelta, FunctionCallArgumentsDone,
               CustomToolCallInputDelta, CustomToolCallInputDone, WebSearchCallInProgress,
               WebSearchCallSearching, WebSearchCallCompleted, Keepalive, Error, Unknown>
      value;

  // Names the union as a whole, apart from each alternative's own struct variant text.
  static constexpr std::string_view expecting = "internally tagged enum OpenResponsesStreamEvent";
  // The written tags, one per known event in declared order; `Unknown` takes the rest.
  static constexpr auto tags = std::to_array<std::string_view>({
      "response.created",
      "response.queued",
      "response.in_progress",
      "response.completed",
      "response.failed",
      "response.incomplete",
      "response.output_item.added",
      "response.output_item.done",
      "response.content_part.added",
      "response.content_part.done",
      "response.output_text.delta",
      "response.output_text.done",
      "response.output_text.annotation.added",
      "response.refusal.delta",
      "response.refusal.done",
      "response.reasoning.delta",
      "response.reasoning.done",
      "response.reasoning_summary_part.added",
      "response.reasoning_summary_part.done",
      "response.reasoning_summary_text.delta",
      "response.reasoning_summary_text.done",
      "response.function_call_arguments.delta",
      "response.function_call_arguments.done",
      "response.custom_tool_call_input.delta",
      "response.custom_tool_call_input.done",
      "response.web_search_call.in_progress",
      "response.web_search_call.searching",
      "response.web_search_call.completed",
      "keepalive",
      "error",
  });
  // Lets an unmatched type text select the last alternative instead of failing, which is why
  // open_responses_stream_event_type_from_str returns an index for any text.
  static constexpr bool has_fallback = true;

  // Two reasoning text events have a second tag, accepted on reading only.
  static constexpr auto read_aliases = std::to_array<TagAlias>({
      {"response.reasoning_text.delta", "response.reasoning.delta"},
      {"response.reasoning_text.done", "response.reasoning.done"},
  });
};

// Pairs with VANTOREL_EVENT_IO in stream_event.cpp, where the event's reading and writing are
// instantiated.
VANTOREL_EXTERN_EVENT_IO(OpenResponsesStreamEvent);

// The variant index (0 to 30) a type text selects; never fails.
size_t open_responses_stream_event_type_from_str(std::string_view type);

}  // namespace vantorel

// The parts of the one Chat Completions choice every converter carries, shared
// by the response, stream, collector and decomposer converters: its finish
// reason against the Open Responses status, its tool calls against Open
// Responses items, the chunks that stream it, and the warnings that only the
// first choice counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "chat_completions/settings.h"
#include "chat_completions/stream_chunk.h"
#include "chat_completions/tools.h"
#include "convert/item_id.h"
#include "convert/warning.h"
#include "open_responses/enums.h"
#include "open_responses/items.h"
#include "open_responses/response.h"
#include "open_responses/usage.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// Finish reason and response status.

// A filtered response stopped short, as one cut by length did: it is
// incomplete for that reason, not failed.
ResponseStatus chat_completions_finish_reason_into_open_responses_status(
    ChatCompletionsFinishReason reason);

// Why a response stopped short: max_output_tokens for length, content_filter
// for a filter.
std::optional<IncompleteDetails> chat_completions_finish_reason_into_open_responses_incomplete(
    ChatCompletionsFinishReason reason);

// None while the response has not ended. A completed response that holds a tool
// call, or whose stream showed one (`tool_call_seen`), ends with tool_calls; an
// incomplete one ends with length, or content_filter or stop when its reason is
// content_filter or stop_sequence.
std::optional<ChatCompletionsFinishReason>
open_responses_status_into_chat_completions_finish_reason(const OpenResponsesResponse& response,
                                                          bool tool_call_seen);

// ---------------------------------------------------------------------------
// Tool calls.

enum class ChatCompletionsToolKind : uint8_t { Function, Custom };

// Calls `f(kind, id, name, text)` with the parts of `call`, which `f` may move
// from; `text` is the function's arguments or the custom tool's input.
template <class F>
decltype(auto) with_chat_completions_tool_call_parts(ChatCompletionsToolCall& call, F&& f) {
  if (auto* custom = std::get_if<ChatCompletionsToolCallCustom>(&call.value))
    return f(ChatCompletionsToolKind::Custom, custom->id, custom->custom.name,
             custom->custom.input);
  auto& function = std::get<ChatCompletionsToolCallFunction>(call.value);
  return f(ChatCompletionsToolKind::Function, function.id, function.function.name,
           function.function.arguments);
}

ChatCompletionsToolCall chat_completions_tool_call(ChatCompletionsToolKind kind, std::string id,
                                                   std::string name, std::string text);

// The id of the item for a call at `output_index` of the response `seed`. An
// empty upstream call id counts as none, so such calls hash like calls without one.
std::string chat_completions_tool_call_item_id(const ItemIdSeed& seed, ChatCompletionsToolKind kind,
                                               uint64_t output_index, std::string_view call_id);

OutputItem chat_completions_tool_call_item(ChatCompletionsToolKind kind, std::string item_id,
                                           std::string call_id, std::string name, std::string text,
                                           ItemStatus status);

// ---------------------------------------------------------------------------
// Chunks.

// What every chunk of one stream repeats.
struct ChatCompletionsChunkHeader {
  std::string id;
  std::string model;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  uint64_t created = 0;
};

// A chunk with no choice yet.
ChatCompletionsStreamChunk chat_completions_chunk(const ChatCompletionsChunkHeader& header);

ChatCompletionsStreamChunk chat_completions_delta_chunk(
    const ChatCompletionsChunkHeader& header, uint32_t choice_index,
    ChatCompletionsStreamDelta delta, std::optional<ChatCompletionsFinishReason> finish_reason);

// A delta carrying one text: content, refusal or reasoning_content.
ChatCompletionsStreamDelta chat_completions_text_delta(
    std::optional<std::string> ChatCompletionsStreamDelta::*field, std::string text);

// The delta that opens a call: its type, id and name, with its text so far.
ChatCompletionsStreamDelta chat_completions_tool_call_head_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index,
                                                                 std::optional<std::string> id,
                                                                 std::optional<std::string> name,
                                                                 std::optional<std::string> text);

// A later delta of a call: a fragment of its text alone.
ChatCompletionsStreamDelta chat_completions_tool_call_text_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index, std::string text);

// A later delta of a call: the rest of its name alone.
ChatCompletionsStreamDelta chat_completions_tool_call_name_delta(ChatCompletionsToolKind kind,
                                                                 uint32_t index, std::string name);

// ---------------------------------------------------------------------------
// Only the first choice counts.

// Into Open Responses: warns when a response (or a chunk, with `stream`) has
// more than one choice, and when the first carries logprobs.
void chat_completions_warn_first_choice_only(WarningContext& ctx, size_t choice_count,
                                             bool has_logprobs, bool stream);

// "<holder> has N choices; only the first is <verb>, rest dropped".
std::string chat_completions_extra_choices_message(std::string_view holder, size_t choice_count,
                                                   std::string_view verb);

}  // namespace vantorel

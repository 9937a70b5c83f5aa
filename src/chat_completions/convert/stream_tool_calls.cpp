/*
 * Tracks the tool calls of one choice by Open Responses item id, giving each an index in the order
 * its item id is first seen and keeping the name and text already sent for it. announced, done,
 * text_delta and text_done all compare new name or text against that record, so each delta they
 * build carries only the unsent remainder. Any of these methods can be the first to see an item,
 * so a call still gets an index when its pieces arrive before the item's added event.
 */
#include "chat_completions/convert/stream_tool_calls.h"

#include <string_view>
#include <utility>

#include "convert/done_text.h"

namespace vantorel {

namespace {

// Any kind other than Function is named as a custom tool call in warnings.
std::string_view text_field(ChatCompletionsToolKind kind) {
  return kind == ChatCompletionsToolKind::Function ? "function_call.arguments"
                                                   : "custom_tool_call.input";
}

std::string_view name_field(ChatCompletionsToolKind kind) {
  return kind == ChatCompletionsToolKind::Function ? "function_call.name" : "custom_tool_call.name";
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// What of the text an announced item carries whole is still to be sent, given
// what its deltas already sent.
std::optional<std::string> rest_of_inline_text(const std::string& sent, std::string inline_text,
                                               std::string_view field, WarningContext& ctx) {
  // When either side is empty, the inline text is returned whole, even when it is empty. For
  // example, sent "{\"a\"" and inline "{\"a\":1}" leave ":1}". When what was sent already extends
  // the inline text, nothing is returned. When the two diverge, the deltas already sent stand and
  // the inline text is dropped.
  if (inline_text.empty() || sent.empty()) return inline_text;
  if (inline_text.starts_with(sent)) {
    if (inline_text.size() == sent.size()) return std::nullopt;
    return inline_text.substr(sent.size());
  }
  if (sent.starts_with(inline_text)) return std::nullopt;
  ctx.warn(field, WarningAction::Dropped,
           "inline tool call arguments conflicted with previously emitted argument "
           "deltas");
  return std::nullopt;
}

}  // namespace

ChatCompletionsStreamToolCalls::Call& ChatCompletionsStreamToolCalls::call_of(
    const std::string& item_id, bool* first_seen) {
  // try_emplace never renumbers a known item, so next_index_ counts the distinct item ids seen.
  auto [found, inserted] = calls_by_item_.try_emplace(item_id);
  if (inserted) found->second.index = next_index_++;
  if (first_seen) *first_seen = inserted;
  return found->second;
}

ChatCompletionsStreamDelta ChatCompletionsStreamToolCalls::announced(
    ChatCompletionsToolKind kind, const std::string& item_id, std::string call_id, std::string name,
    std::string text, WarningContext& ctx) {
  any_announced_ = true;
  Call& call = call_of(item_id);
  std::optional<std::string> rest =
      rest_of_inline_text(call.text, std::move(text), text_field(kind), ctx);
  if (rest) call.text += *rest;
  call.name += name;
  // The call's first delta carries its id even when empty, as a whole response does: a
  // client sends back what it got, and one it never got comes back as null.
  std::optional<std::string> id = call.announced ? non_empty(std::move(call_id))
                                                 : std::optional<std::string>(std::move(call_id));
  call.announced = true;
  return chat_completions_tool_call_head_delta(kind, call.index, std::move(id),
                                               non_empty(std::move(name)), std::move(rest));
}

std::vector<ChatCompletionsStreamDelta> ChatCompletionsStreamToolCalls::done(
    ChatCompletionsToolKind kind, const std::string& item_id, std::string call_id,
    const std::string& name, const std::string& text, WarningContext& ctx) {
  Call& call = call_of(item_id);
  std::optional<std::string> name_rest =
      rest_of_repeated_done_text(call.name, name, ctx, name_field(kind));
  std::optional<std::string> text_rest =
      rest_of_repeated_done_text(call.text, text, ctx, text_field(kind));
  if (name_rest) call.name += *name_rest;
  if (text_rest) call.text += *text_rest;
  std::vector<ChatCompletionsStreamDelta> out;
  // A call first met in its done event gets a single opening delta with id, name and text; the
  // text is empty when nothing remains.
  if (!call.announced) {
    call.announced = true;
    any_announced_ = true;
    out.push_back(chat_completions_tool_call_head_delta(
        kind, call.index, std::move(call_id), std::move(name_rest),
        std::move(text_rest).value_or(std::string())));
    return out;
  }
  // Otherwise the name and text remainders go as separate fragments, and either may be missing, so
  // the result can be empty.
  if (name_rest)
    out.push_back(chat_completions_tool_call_name_delta(kind, call.index, std::move(*name_rest)));
  if (text_rest)
    out.push_back(chat_completions_tool_call_text_delta(kind, call.index, std::move(*text_rest)));
  return out;
}

ChatCompletionsStreamDelta ChatCompletionsStreamToolCalls::text_delta(ChatCompletionsToolKind kind,
                                                                      const std::string& item_id,
                                                                      std::string text,
                                                                      WarningContext& ctx) {
  bool first_seen = false;
  Call& call = call_of(item_id, &first_seen);
  // A text piece for an item never seen takes the next index, and the warning notes that this
  // index was synthesized.
  if (first_seen) {
    if (kind == ChatCompletionsToolKind::Function)
      ctx.warn("function_call_arguments.item_id", WarningAction::Added,
               "function call arguments delta arrived before tool-call prelude; "
               "synthesized tool-call index");
    else
      ctx.warn("custom_tool_call_input.item_id", WarningAction::Added,
               "custom tool call input delta arrived before tool-call prelude; "
               "synthesized tool-call index");
  }
  call.text += text;
  return chat_completions_tool_call_text_delta(kind, call.index, std::move(text));
}

std::optional<ChatCompletionsStreamDelta> ChatCompletionsStreamToolCalls::text_done(
    ChatCompletionsToolKind kind, const std::string& item_id, const std::string& done,
    WarningContext& ctx) {
  std::optional<std::string> rest;
  // For an unknown item, the whole done text is sent unless it is empty. It goes through
  // text_delta, which registers the item and warns.
  if (auto found = calls_by_item_.find(item_id); found != calls_by_item_.end())
    rest = rest_of_repeated_done_text(found->second.text, done, ctx, text_field(kind));
  else if (!done.empty())
    rest = done;
  if (!rest) return std::nullopt;
  return text_delta(kind, item_id, std::move(*rest), ctx);
}

}  // namespace vantorel

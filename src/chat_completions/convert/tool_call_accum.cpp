/*
 * Folds one streamed tool-call delta into the call it belongs to. apply works in four steps. It
 * settles the delta's own kind from its "type" or, when that is missing or unknown, from the
 * payload it carries. It records a new id only while the call is unannounced. It fixes the call's
 * kind from the first delta that tells one. Last, it appends the name and text fragments picked
 * for that kind and returns a pointer to the text fragment still inside the delta.
 */
#include "chat_completions/convert/tool_call_accum.h"

#include <string_view>
#include <utility>

namespace vantorel {

namespace {

using Kind = ChatCompletionsToolKind;

// True only for a non-null pointer to an engaged, non-empty string, so an empty fragment counts
// the same as a missing one.
bool has_text(const std::optional<std::string>* text) { return text && *text && !(*text)->empty(); }

}  // namespace

std::string* ChatCompletionsToolCallAccum::apply(ChatCompletionsStreamToolCall& delta,
                                                 size_t position, WarningContext& warnings) {
  // The delta's path is built only for a warning: most deltas carry none.
  auto warn = [&](std::string_view field, std::string message) {
    WarningContext::PathGuard path(warnings, indexed("choices[0].delta.tool_calls", position));
    warnings.warn(field, WarningAction::Changed, std::move(message));
  };

  const bool has_function = delta.function.has_value();
  const bool has_custom = delta.custom.has_value();
  // Both payloads present resolves to Function, with one warning; neither present leaves the kind
  // unknown.
  auto infer_from_payload = [&]() -> std::optional<Kind> {
    if (has_function) {
      if (has_custom)
        warn("tool_call",
             "tool call delta contained both function and custom payloads; defaulted "
             "to function payload");
      return Kind::Function;
    }
    if (has_custom) return Kind::Custom;
    return std::nullopt;
  };

  std::optional<Kind> delta_kind;
  std::optional<Kind> explicit_type;
  if (!delta.type) {
    delta_kind = infer_from_payload();
  } else if (*delta.type == "function") {
    explicit_type = Kind::Function;
    delta_kind = Kind::Function;
    // The call may still become custom here, but explicit_type stays Function. A call already
    // fixed as custom then gets the type-changed warning below.
    if (has_custom && !has_function) {
      delta_kind = Kind::Custom;
      warn("type",
           "tool call type=function carried only custom payload; inferred custom tool "
           "call");
    }
  } else if (*delta.type == "custom") {
    explicit_type = Kind::Custom;
    delta_kind = Kind::Custom;
  } else {
    warn("type",
         "unsupported tool call type '" + *delta.type + "', inferred from payload when possible");
    delta_kind = infer_from_payload();
  }

  // An empty id never replaces one. Before the announcement each differing id overwrites call_id;
  // after it, only the first difference warns.
  if (delta.id && !delta.id->empty() && *delta.id != call_id) {
    if (!announced) {
      call_id = std::move(*delta.id);
    } else if (!id_change_warned) {
      id_change_warned = true;
      warn("id", "tool call id changed mid-stream; kept the first");
    }
  }

  // A kind that cannot be told yet leaves only the id behind.
  if (!kind) {
    if (!delta_kind) return nullptr;
    kind = delta_kind;
  } else if (explicit_type && *explicit_type != *kind) {
    warn("type", "tool call type changed mid-stream; kept original type");
  }

  // A custom call also takes a function payload's fragments when its own are missing.
  std::optional<std::string>* name_part = nullptr;
  std::optional<std::string>* text_part = nullptr;
  if (*kind == Kind::Custom) {
    // For example, a custom call given {function:{name:"f",arguments:"{}"}} with no custom payload
    // gathers "f" and "{}".
    if (has_custom && has_text(&delta.custom->name))
      name_part = &delta.custom->name;
    else if (has_function)
      name_part = &delta.function->name;
    if (has_custom && has_text(&delta.custom->input))
      text_part = &delta.custom->input;
    else if (has_function)
      text_part = &delta.function->arguments;
  } else if (has_function) {
    name_part = &delta.function->name;
    text_part = &delta.function->arguments;
  }
  // The name grows even when this delta has no text, yet the result below stays null.
  if (has_text(name_part)) name += **name_part;
  if (!has_text(text_part)) return nullptr;
  text += **text_part;
  // Points into the delta, not at text, so the caller may move the fragment out after it was
  // copied here.
  return &**text_part;
}

}  // namespace vantorel

/*
 * Tracks assistant turns and pairs each tool result with the call it answers. `item` sees every
 * conversation item in order and starts a new turn when an assistant-side item follows a user-side
 * one; `call` numbers each call and files it by kind and id under the current turn; `answer` takes
 * the earliest unanswered call of the latest turn that still holds one. Results naming no call go
 * through `answer_first_search`, which scans the searches with two forward-only cursors. All of
 * them share `answered_`, indexed by call number, so a call answered one way is skipped by the
 * other.
 */
#include "convert/tool_call_pairing.h"

#include <variant>

namespace vantorel {

TurnSide turn_side(const Tagged& item) {
  // Every kind is named, so that a new one must be placed.
  return std::visit(overloaded{
                        [](const Tagged::Message& m) {
                          // Roles other than user and assistant are neither's, so they neither
                          // open nor close a turn.
                          if (m.role == MessageRole::User) return TurnSide::User;
                          if (m.role == MessageRole::Assistant) return TurnSide::Assistant;
                          return TurnSide::Neither;
                        },
                        [](const Tagged::FunctionCall&) { return TurnSide::Assistant; },
                        [](const Tagged::FunctionCallOutput&) { return TurnSide::User; },
                        [](const Tagged::CustomToolCall&) { return TurnSide::Assistant; },
                        [](const Tagged::CustomToolCallOutput&) { return TurnSide::User; },
                        [](const Tagged::WebSearchCall&) { return TurnSide::Assistant; },
                        [](const Tagged::ToolSearchCall&) { return TurnSide::Assistant; },
                        // A search the server ran answers within the assistant's turn.
                        [](const Tagged::ToolSearchOutput& o) {
                          return o.execution == ToolSearchExecution::Client ? TurnSide::User
                                                                            : TurnSide::Assistant;
                        },
                        [](const Tagged::Reasoning&) { return TurnSide::Assistant; },
                        [](const Tagged::ItemReference&) { return TurnSide::Neither; },
                    },
                    item.value);
}

// `turn_` starts at 0, so the first assistant-side item opens turn 1; further assistant items keep
// the same turn until a user-side item closes it. Example: user, assistant, call, call, result,
// result, assistant gives the calls turn 1 and the last message turn 2.
void ToolCallPairing::item(const Tagged& item) {
  switch (turn_side(item)) {
    case TurnSide::Assistant:
      if (!turn_open_) ++turn_;
      turn_open_ = true;
      break;
    case TurnSide::User:
      turn_open_ = false;
      break;
    case TurnSide::Neither:
      break;
  }
}

// The number counts calls of both kinds together, since `answered_` is shared. Example: id
// "call_0" called twice in turn 1 and once in turn 2 gives calls [0,1,2] and turns
// [{1,0,0},{2,2,2}].
size_t ToolCallPairing::call(ToolCallKind kind, std::string_view id, bool failed) {
  const size_t number = answered_.size();
  answered_.push_back(false);
  // The id is looked up as a view; a string is made only for an id not seen before.
  auto found = calls_[static_cast<size_t>(kind)].find(id);
  if (found == calls_[static_cast<size_t>(kind)].end())
    found = calls_[static_cast<size_t>(kind)].try_emplace(std::string(id)).first;
  Calls& of_id = found->second;
  // A turn entry is opened only when this id's latest entry is of another turn; it begins and
  // resumes at the current end of `calls`.
  if (of_id.turns.empty() || of_id.turns.back().turn != turn_)
    of_id.turns.push_back({turn_, of_id.calls.size(), of_id.calls.size()});
  of_id.calls.push_back(number);
  // Searches are also kept in call order, with `search_failed_` running parallel to `searches_`,
  // for results that name no call.
  if (kind == ToolCallKind::ToolSearch) {
    searches_.push_back(number);
    search_failed_.push_back(failed);
  }
  return number;
}

std::optional<size_t> ToolCallPairing::answer(ToolCallKind kind, std::string_view id) {
  auto found = calls_[static_cast<size_t>(kind)].find(id);
  if (found == calls_[static_cast<size_t>(kind)].end()) return std::nullopt;
  Calls& of_id = found->second;
  // Each call is passed over once: a turn with none left goes, and with it its calls.
  while (!of_id.turns.empty()) {
    Calls::Turn& latest = of_id.turns.back();
    while (latest.next < of_id.calls.size() && answered_[of_id.calls[latest.next]]) ++latest.next;
    if (latest.next < of_id.calls.size()) {
      // Advancing `next` answers a turn's calls first in, first out.
      const size_t number = of_id.calls[latest.next++];
      answered_[number] = true;
      return number;
    }
    // With the turn spent, its calls are cut from `calls` and the previous turn is tried.
    // Continuing the example: answers give 2, then 0, then 1, then none.
    of_id.calls.resize(latest.begin);
    of_id.turns.pop_back();
  }
  return std::nullopt;
}

// The cursor only moves forward, past searches that are answered or of the other failure state,
// which can never match it again; it stays on the one it finds.
std::optional<size_t> ToolCallPairing::first_search(size_t& cursor, bool failed) {
  while (cursor < searches_.size() &&
         (answered_[searches_[cursor]] || search_failed_[cursor] != failed))
    ++cursor;
  if (cursor == searches_.size()) return std::nullopt;
  return searches_[cursor];
}

// A search that did not fail is preferred; the failed cursor is tried only when none is left.
std::optional<size_t> ToolCallPairing::answer_first_search() {
  std::optional<size_t> number = first_search(first_search_, false);
  if (!number) number = first_search(first_failed_search_, true);
  if (number) answered_[*number] = true;
  return number;
}

}  // namespace vantorel

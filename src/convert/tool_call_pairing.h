// Which call each tool result answers, as a conversation's items come in order.
// A result answers by its call's id, but ids repeat: servers number each
// answer's calls afresh, parallel calls may share one, and a call the user
// walked away from stays unanswered while a later call takes its id. So a
// result answers, of the unanswered calls of its kind and id before it, the
// earliest in the latest assistant turn that holds any: parallel calls are
// answered first in, first out, and a call of an earlier turn never takes the
// result of a later one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/string_lookup.h"
#include "open_responses/items.h"

namespace vantorel {

// A function call and a tool search answer only results of their own kind.
enum class ToolCallKind : uint8_t { Function, ToolSearch };

// Whose an input item is. An item of the assistant's (a message, reasoning, a
// call, a search the server ran) after one of the user's opens the next turn;
// one of the user's (a message, a result) ends the turn. System and developer
// messages and item references are neither's.
enum class TurnSide : uint8_t { Assistant, User, Neither };
TurnSide turn_side(const Tagged& item);

class ToolCallPairing {
 public:
  // Each item of the conversation in order, before `call` or `answer` for it.
  void item(const Tagged& item);

  // A call of the current turn; its number, counting calls from 0. A failed
  // tool search answers only a result that names it.
  size_t call(ToolCallKind kind, std::string_view id, bool failed = false);

  // The number of the call a result of `kind` and `id` answers, now answered;
  // none when no unanswered call of its kind and id stands before it.
  std::optional<size_t> answer(ToolCallKind kind, std::string_view id);

  // The call a tool search result that names none answers (hosted searches name
  // none): the first unanswered search before it that did not fail, else the
  // first unanswered one that did.
  std::optional<size_t> answer_first_search();

 private:
  // The calls of one id, in order, split by turn.
  struct Calls {
    std::vector<size_t> calls;
    // Where each turn's calls begin in `calls`, and its earliest call that may
    // still be unanswered.
    struct Turn {
      size_t turn;
      size_t begin;
      size_t next;
    };
    std::vector<Turn> turns;
  };

  // The first search from `cursor` on, of those that failed or not, that no
  // result answered yet; the cursor stays on it.
  std::optional<size_t> first_search(size_t& cursor, bool failed);

  StringLookupMap<Calls> calls_[2];
  std::vector<bool> answered_;  // by call number
  // The searches' call numbers, and whether each failed.
  std::vector<size_t> searches_;
  std::vector<bool> search_failed_;
  size_t first_search_ = 0;
  size_t first_failed_search_ = 0;
  size_t turn_ = 0;
  bool turn_open_ = false;
};

}  // namespace vantorel

// Tool call ids as Anthropic takes them: only ASCII letters, digits, "_" and "-",
// at least one, and each call's its own. Other dialects' servers write ids such as
// "functions.get_weather:0", and some number the calls of each answer afresh, so
// that a history repeats "call_0", even within one answer; a request carrying
// such an id into Anthropic gets another in its place, the same for the call and
// the result that answers it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/string_lookup.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

constexpr std::string_view kToolIdReplaced =
    "tool call id has characters Anthropic does not accept; replaced";
constexpr std::string_view kToolIdRepeated = "tool call id repeats an earlier call's; replaced";

// Calls under one id that no result answered yet, first in, first out.
template <class T>
class UnansweredCalls {
 public:
  void add(T call) { calls_.push_back(std::move(call)); }

  // The earliest call not answered yet, now answered; null when none is left.
  T* answer() { return answered_ < calls_.size() ? &calls_[answered_++] : nullptr; }

 private:
  std::vector<T> calls_;
  size_t answered_ = 0;
};

// A function call and a tool search answer only results of their own kind.
enum class ToolCallKind { Function, ToolSearch };

class AnthropicToolIds {
 public:
  // Reads the ids the blocks of `items` get (function calls and their outputs,
  // tool search calls and their outputs, whose call ids `settle_tool_search_ids`
  // has set), so that no replacement is one of them.
  explicit AnthropicToolIds(const std::vector<Tagged>& items);

  // The id Anthropic gets for a call of `id`, which the result answering it gets
  // too: when no earlier call had `id`, itself when Anthropic takes it, else its
  // replacement (as below); else a new replacement, with {field, Changed,
  // kToolIdRepeated} under the caller's path.
  std::string call_id(ToolCallKind kind, std::string id, std::string_view field,
                      WarningContext& ctx);

  // The id Anthropic gets for a result of `id`: that of the earliest call of its
  // kind and `id` that no result answered yet. Without one, itself when Anthropic
  // takes it, else its replacement, the same each time within the request; the
  // first time, {field, Changed, kToolIdReplaced} is recorded under the caller's
  // path.
  //
  // A replacement is the id with each character Anthropic refuses as "_"; when
  // that is empty or already an id of the request, "_" and the first eight hex
  // digits of the id's SHA-256 follow (the digits alone for an empty id), then,
  // should that be taken too, "_2", "_3", ... .
  std::string result_id(ToolCallKind kind, std::string id, std::string_view field,
                        WarningContext& ctx);

 private:
  // The least suffix by which a hashed replacement may still be free (1 for none),
  // by that replacement: ids with one replacement share it.
  using NextSuffix = std::pair<const std::string, size_t>;

  // What is known of an id. The ids Anthropic gets are those of the request,
  // which its key is, and the replacements, which `taken_` holds.
  struct Known {
    // Its replacement when Anthropic refuses its characters, once given.
    const std::string* replacement = nullptr;
    // Its hashed replacement, once needed, so that its digest is taken once.
    NextSuffix* hashed = nullptr;
    bool called = false;
    // By kind, the ids Anthropic got for its calls that no result answered yet.
    UnansweredCalls<const std::string*> unanswered[2];
  };

  const std::string& own_id(Known& known, const std::string& id, std::string_view field,
                            WarningContext& ctx);
  const std::string& replace(Known& known, const std::string& id, std::string_view field,
                             std::string_view message, WarningContext& ctx);

  // Every id is taken as it is: Anthropic takes each, and no call repeats one.
  bool as_given_ = true;
  // The ids of the request Anthropic takes and the replacements given, which a
  // replacement must not be.
  StringLookupSet taken_;
  std::unordered_map<std::string, Known> known_;
  std::unordered_map<std::string, size_t> next_suffix_;
};

}  // namespace vantorel

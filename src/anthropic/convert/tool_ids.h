// Tool call ids as Anthropic takes them: only ASCII letters, digits, "_" and "-",
// at least one, and each call's its own. Other dialects' servers write ids such as
// "functions.get_weather:0", and some number the calls of each answer afresh, so
// that a history repeats "call_0"; a request carrying such an id into Anthropic
// gets another in its place, the same for the call and the results that answer
// it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

constexpr std::string_view kToolIdReplaced =
    "tool call id has characters Anthropic does not accept; replaced";

class AnthropicToolIds {
 public:
  // Reads the ids the blocks of `items` get (function calls and their outputs,
  // tool search calls and their outputs), so that no replacement is one of them.
  explicit AnthropicToolIds(const std::vector<Tagged>& items);

  // The id Anthropic gets for a call of `id`: as `id` below, unless an earlier
  // call of the request had `id`; then a new replacement, which the results after
  // it get, and {field, Changed, kToolIdReplaced} under the caller's path.
  std::string call_id(std::string id, std::string_view field, WarningContext& ctx);

  // The id Anthropic gets for `id`: that of the last call of `id` so far; before
  // any, itself when Anthropic takes it, else its replacement, the same each time
  // within the request and the id of no other call. The first time an id is
  // replaced, {field, Changed, kToolIdReplaced} is recorded under the caller's
  // path.
  //
  // The replacement is the id with each character Anthropic refuses as "_"; when
  // that is empty or already an id of the request, "_" and the first eight hex
  // digits of the id's SHA-256 follow (the digits alone for an empty id), then,
  // should that be taken too, "_2", "_3", ... .
  std::string id(std::string id, std::string_view field, WarningContext& ctx);

 private:
  std::string replace(std::string id, std::string_view field, WarningContext& ctx);

  // Every id is taken as it is: Anthropic takes each, and no call repeats one.
  bool as_given_ = true;
  // The ids of the request Anthropic takes and the replacements given, which a
  // replacement must not be.
  std::unordered_set<std::string> taken_;
  // The id each replaced id now stands for.
  std::unordered_map<std::string, std::string> replacements_;
  // The ids calls have had.
  std::unordered_set<std::string> called_;
};

}  // namespace vantorel

// Tool call ids as Anthropic takes them: only ASCII letters, digits, "_" and "-",
// at least one. Other dialects' servers write ids such as
// "functions.get_weather:0"; a request carrying one into Anthropic gets another
// in its place, the same for every block of the call, so each result still
// answers its call.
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

  // The id Anthropic gets for `id`: itself when Anthropic takes it, else its
  // replacement, the same each time within the request and the id of no other
  // call. The first time an id is replaced, {field, Changed, kToolIdReplaced} is
  // recorded under the caller's path.
  //
  // The replacement is the id with each character Anthropic refuses as "_"; when
  // that is empty or already an id of the request, "_" and the first eight hex
  // digits of the id's SHA-256 follow (the digits alone for an empty id), then,
  // should that be taken too, "_2", "_3", ... .
  std::string id(std::string id, std::string_view field, WarningContext& ctx);

 private:
  // The ids of the request Anthropic takes and the replacements given, which a
  // replacement must not be; empty while every id is taken as it is.
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::string> replacements_;
};

}  // namespace vantorel

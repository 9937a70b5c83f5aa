// Tool call ids as Anthropic takes them: only ASCII letters, digits, "_" and "-",
// at least one, and each call's its own. A request carrying another id gets a
// replacement in its place, the same for the call and the results answering it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/tool_call_ids.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

constexpr std::string_view kToolIdReplaced =
    "tool call id has characters Anthropic does not accept; replaced";

class AnthropicToolIds {
 public:
  // Settles the tool items of `items`: a tool search call keeps its call id, else
  // takes its id; then each result finds the call it answers (see
  // ToolCallPairing), and a tool search output without a call id takes that
  // call's; what is left without one is named by its input position i, as
  // "ts_i". A failed search that an output answers is taken as completed, so
  // that the output alone answers it. Every id of the request is read, so that no
  // replacement is one of them.
  explicit AnthropicToolIds(std::vector<Tagged>& items);

  // The id Anthropic gets for the call of `id` at input position `position`,
  // which the results answering it get too: when no earlier call had `id`,
  // itself when Anthropic takes it, else its replacement; else a new replacement.
  std::string call_id(size_t position, std::string id, std::string_view field, WarningContext& ctx);

  // The id Anthropic gets for the result of `id` at input position `position`:
  // that of the call it answers; without one, itself when Anthropic takes it,
  // else its replacement, the same each time within the request.
  std::string result_id(size_t position, std::string id, std::string_view field,
                        WarningContext& ctx);

 private:
  // Every id is taken as it is: Anthropic takes each, and no call repeats one.
  bool as_given_ = true;
  ToolCallIds ids_;
  // By input position: the position of the call a result answers (kNone for
  // none), and the id a call got.
  std::vector<size_t> answers_;
  std::vector<const std::string*> sent_;
};

}  // namespace vantorel

// Open Responses refuses an empty call id, which some servers give. A request
// into Open Responses gives each item it makes to EmptyCallIds as it pushes it:
// a call of an empty id gets a replacement, and the result answering it (by the
// rule every route pairs results by) the same.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/tool_call_ids.h"
#include "convert/tool_call_pairing.h"
#include "convert/warning.h"
#include "open_responses/items.h"

namespace vantorel {

class EmptyCallIds {
 public:
  // None when no id of the request is empty. `for_each_id(f)` calls `f(id)`
  // with the id of every call and result of the request, and with any other id
  // a replacement must not be; it is called twice only when one is empty.
  template <class ForEachId>
  static std::optional<EmptyCallIds> of(ForEachId for_each_id) {
    bool empty = false;
    size_t count = 0;
    for_each_id([&](std::string_view id) {
      empty = empty || id.empty();
      ++count;
    });
    if (!empty) return std::nullopt;
    EmptyCallIds ids;
    ids.ids_.reserve(count);
    for_each_id([&](std::string_view id) { ids.ids_.take(id); });
    return ids;
  }

  // The item just pushed, each in order: it opens or ends the assistant's turn,
  // and a function or custom call or its output gets its id settled. A call's
  // replacement is recorded at `field`, under the caller's path, as is that of a
  // result that answers no call.
  void add(Tagged& item, std::string_view field, WarningContext& ctx);

 private:
  EmptyCallIds() = default;

  ToolCallIds ids_{kOpenResponsesInputIds};
  // Function and custom calls alike: a Chat Completions tool message does not
  // say which it answers.
  ToolCallPairing pairing_;
  std::vector<const std::string*> sent_;  // by call number
};

// Pushes `item` onto `items`, settled by `ids` when the request has any (see
// EmptyCallIds::add; `field` is needed for a call or a result only).
void push_input_item(std::vector<Tagged>& items, std::optional<EmptyCallIds>& ids, Tagged item,
                     WarningContext& ctx, std::string_view field = {});

}  // namespace vantorel

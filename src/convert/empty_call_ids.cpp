/*
 * Settles empty call ids on each item as it is pushed. A call keeps its sent id by call number,
 * and a result answering call n reuses that id; any other result gets an id of its own.
 */
#include "convert/empty_call_ids.h"

#include <utility>
#include <variant>

namespace vantorel {

void EmptyCallIds::add(Tagged& item, std::string_view field, WarningContext& ctx) {
  // Fed first, so the item's turn boundary applies before any call or result in it is paired.
  pairing_.item(item);
  auto call = [&](std::string& id) {
    pairing_.call(ToolCallKind::Function, id);
    const std::string& sent = ids_.call(std::move(id), field, ctx);
    sent_.push_back(&sent);
    id = sent;
  };
  auto result = [&](std::string& id) {
    if (std::optional<size_t> answered = pairing_.answer(ToolCallKind::Function, id))
      id = *sent_[*answered];
    else
      id = ids_.own(std::move(id), field, ctx);
  };
  std::visit(overloaded{
                 [&](Tagged::FunctionCall& c) { call(c.call_id); },
                 [&](Tagged::CustomToolCall& c) { call(c.call_id); },
                 [&](Tagged::FunctionCallOutput& o) { result(o.call_id); },
                 [&](Tagged::CustomToolCallOutput& o) { result(o.call_id); },
                 [](auto&) {},
             },
             item.value);
}

void push_input_item(std::vector<Tagged>& items, std::optional<EmptyCallIds>& ids, Tagged item,
                     WarningContext& ctx, std::string_view field) {
  items.push_back(std::move(item));
  // Settled after the push, on the stored element, so the replaced id ends up in `items`.
  if (ids) ids->add(items.back(), field, ctx);
}

}  // namespace vantorel

/*
 * Implements the gathering accumulator: parts wait in pending_ until a flush turns them into one
 * message item. Every id is taken from items_.size(), the index the item is about to get.
 */
#include "convert/output_accum.h"

#include <stdexcept>

namespace vantorel {

void OpenResponsesOutputAccum::flush_pending_message() {
  if (pending_.empty()) return;
  OutputItem::Message message;
  message.id = ids_.id(ItemIdKind::Message, items_.size(), std::nullopt);
  message.status = ItemStatus::Completed;
  message.role = MessageRole::Assistant;
  message.content = std::move(pending_);
  // A moved-from vector is left in an unspecified state; clear() makes pending_ surely empty for
  // the next emptiness check.
  pending_.clear();
  items_.push_back(OutputItem{std::move(message)});
}

std::string OpenResponsesOutputAccum::generated_item_id_after_flush(
    ItemIdKind kind, const std::optional<std::string_view>& extra) {
  flush_pending_message();
  return ids_.id(kind, items_.size(), extra);
}

void OpenResponsesOutputAccum::push_flushed_item(OutputItem item) {
  if (!pending_.empty())
    throw std::logic_error(
        "push_flushed_item called with pending message parts; call "
        "generated_item_id_after_flush first");
  items_.push_back(std::move(item));
}

std::vector<OutputItem> OpenResponsesOutputAccum::into_output_items() && {
  pending_.clear();
  return std::move(items_);
}

}  // namespace vantorel

// Builds an Open Responses output list from content that arrives a block at a time:
// text-like parts gather into one assistant message until an item of another kind
// has to be placed, so the output keeps the source order and every generated id
// carries the output index its item takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/item_id.h"
#include "open_responses/content.h"
#include "open_responses/items.h"

namespace vantorel {

class OpenResponsesOutputAccum {
 public:
  // `seed` is the id of the response being built.
  explicit OpenResponsesOutputAccum(std::string seed) : seed_(std::move(seed)), ids_(seed_) {}

  const std::string& seed() const { return seed_; }
  const std::vector<OutputItem>& items() const { return items_; }
  const std::vector<ContentPart>& pending() const { return pending_; }

  // A part of the assistant message being gathered.
  void push_part(ContentPart part) { pending_.push_back(std::move(part)); }

  // Closes the pending parts into one completed assistant message whose id is
  // generated for its own output index; does nothing when none is pending.
  void flush_pending_message();

  // Flushes, then returns the id of the item the caller is about to push, which
  // takes the next output index.
  std::string generated_item_id_after_flush(ItemIdKind kind,
                                            const std::optional<std::string_view>& extra);

  // Appends an item; no part may be pending, or the output order and the indexes
  // baked into generated ids would no longer match (throws std::logic_error).
  void push_flushed_item(OutputItem item);

  // The finished items. Parts still pending are discarded: flush first.
  std::vector<OutputItem> into_output_items() &&;

 private:
  std::string seed_;
  ItemIdSeed ids_;
  std::vector<OutputItem> items_;
  std::vector<ContentPart> pending_;
};

}  // namespace vantorel

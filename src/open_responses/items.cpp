#include "open_responses/items.h"

#include "de/write.h"

namespace vantorel {

JsonValue OutputItemUnknown::write_hook(const OutputItemUnknown&) {
  JsonObject members;
  members.emplace_back("type", JsonValue("Unknown"));
  return JsonValue(std::move(members));
}

void Tagged::default_to_message(JsonValue& item) {
  if (!item.is_object() || item.find("type")) return;
  insert_sorted(item.as_object(), "type", JsonValue("message"));
}

JsonValue output_item_to_json_value(const OutputItem& item) { return to_json_value(item); }

JsonValue tagged_input_item_to_json_value(const Tagged& item) { return to_json_value(item); }

}  // namespace vantorel

/*
 * Turns an output item or an input item into a JsonValue with to_json_value.
 */
#include "open_responses/items.h"

#include "de/write.h"

namespace vantorel {

JsonValue output_item_to_json_value(const OutputItem& item) { return to_json_value(item); }

JsonValue tagged_input_item_to_json_value(const Tagged& item) { return to_json_value(item); }

}  // namespace vantorel

/*
 * Gives StreamConverter text defaults over its JSON-value calls: event text is parsed into a
 * value, and produced values become one JSON array text.
 */
#include "stream/stream_converter.h"

#include "json/reader.h"
#include "json/writer.h"

namespace vantorel {

std::string StreamConverter::process_event_text(JsonValue&& event) {
  return json_array_text(process_event(std::move(event)));
}

std::string StreamConverter::process_event_text(std::string_view event_text) {
  return process_event_text(parse_json_value(event_text));
}

std::string StreamConverter::finish_text() { return json_array_text(finish()); }

}  // namespace vantorel

// Stream events at the module's edge: one event read from its JSON text, a list
// of events written as one JSON array text. The stream and collector adapters
// and the decomposition go through these, over the engine's entry points.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/error.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// Reads the whole event before the caller touches any state, so a value that
// does not fit changes nothing. Straight from the text where that gives the same
// event; else parsed (a syntax error is thrown as such) and read from the tree,
// whose strings move into the event. A misfit throws ConvertError
// (SchemaValidation).
template <class Event>
Event read_stream_event(std::string_view text) {
  return read_event_from_text<Event>(text, [](JsonValue&& value) {
    return schema_on_json_error([&] { return read_from_value<Event>(std::move(value)); });
  });
}

// Appends the events as one JSON array.
template <class Event>
void write_stream_events(const std::vector<Event>& events, std::string& out) {
  out += '[';
  for (size_t i = 0; i < events.size(); ++i) {
    if (i) out += ',';
    write_json_text(events[i], out);
  }
  out += ']';
}

// The same as a text of its own.
template <class Event>
std::string stream_events_text(const std::vector<Event>& events) {
  std::string out;
  out.reserve(128);
  write_stream_events(events, out);
  return out;
}

}  // namespace vantorel

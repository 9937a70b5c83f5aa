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

// One JSON array of events at the end of a text, written batch by batch, so
// that a long list of events is never held whole beside its text.
class StreamEventsText {
 public:
  // Room for a few events is made at once: an event list's text is rarely short.
  explicit StreamEventsText(std::string& out) : out_(out) {
    out_.reserve(out_.size() + 128);
    out_ += '[';
  }

  template <class Event>
  void add(const std::vector<Event>& events) {
    for (const Event& event : events) {
      if (any_) out_ += ',';
      any_ = true;
      write_json_text(event, out_);
    }
  }

  void close() { out_ += ']'; }

 private:
  std::string& out_;
  bool any_ = false;
};

// Appends the events as one JSON array.
template <class Event>
void write_stream_events(const std::vector<Event>& events, std::string& out) {
  StreamEventsText array(out);
  array.add(events);
  array.close();
}

// The events as a JSON array text of its own.
template <class Event>
std::string stream_events_text(const std::vector<Event>& events) {
  std::string out;
  write_stream_events(events, out);
  return out;
}

}  // namespace vantorel

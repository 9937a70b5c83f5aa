// What the stream adapters ask of a typed stage. The class that holds one
// direction's state is the stage itself:
//
//   class Stage {
//    public:
//     using InputEvent = ...;
//     using OutputEvent = ...;
//     static InputEvent read_event(JsonValue&&);  // read_from_value; throws JsonError
//     std::vector<OutputEvent> convert(InputEvent);                     // throws ConvertError
//     std::vector<OutputEvent> finish();  // optional: without it the stage has no end of input
//     static JsonValue write_event(const OutputEvent&);                 // throws JsonError
//     static void write_event_text(const OutputEvent&, std::string&);   // optional, throws
//                                                                       // JsonError
//     WarningContext& warnings();
//   };
//
// A chain only reads with its first stage and writes with its second, so those
// members may be missing on the other side.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "convert/append.h"
#include "convert/error.h"
#include "de/io.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace vantorel {

template <class S>
concept StageWithEndOfInput = requires(S& stage) {
  { stage.finish() } -> std::same_as<std::vector<typename S::OutputEvent>>;
};

namespace stage_detail {

// Reads the whole event before any state is touched, so a value that does not fit
// changes nothing. The value is the caller's to give up: the reader moves its strings.
template <class S>
typename S::InputEvent read_event(JsonValue&& value) {
  return schema_on_json_error([&] { return S::read_event(std::move(value)); });
}

// The same from the event's text: straight from the text where that gives the
// same event, else parsed (a syntax error is thrown as such) and read as above.
template <class S>
typename S::InputEvent read_event_text(std::string_view text) {
  return read_event_from_text<typename S::InputEvent>(
      text, [](JsonValue&& value) { return read_event<S>(std::move(value)); });
}

// All or nothing: the first event that cannot be written fails the whole list.
// Each event is released as soon as it has been written.
template <class S>
std::vector<JsonValue> write_events(std::vector<typename S::OutputEvent> events) {
  return schema_on_json_error([&] {
    std::vector<JsonValue> values;
    values.reserve(events.size());
    for (auto& event : events) {
      typename S::OutputEvent owned = std::move(event);
      values.push_back(S::write_event(owned));
    }
    return values;
  });
}

// The same as one JSON array text; a stage that can write its typed events as
// text directly (`write_event_text`) skips building values.
template <class S>
std::string write_events_text(std::vector<typename S::OutputEvent> events) {
  return schema_on_json_error([&] {
    std::string out;
    out.reserve(128);
    out += '[';
    for (size_t i = 0; i < events.size(); ++i) {
      if (i) out += ',';
      if constexpr (requires(std::string& o) { S::write_event_text(events[i], o); })
        S::write_event_text(events[i], out);
      else
        write_json(S::write_event(events[i]), out);
    }
    out += ']';
    return out;
  });
}

}  // namespace stage_detail

}  // namespace vantorel

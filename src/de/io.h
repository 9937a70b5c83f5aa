// Whole values in and out of the engine. Users include only these declarations;
// each payload type instantiates them once, in its own source file
// (VANTOREL_IO), so the engine is compiled beside the type and not in every user.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "de/describe.h"
#include "json/reader.h"
#include "json/value.h"

namespace vantorel {

// Reads a whole payload from text; undeclared keys are reported as paths.
template <class T>
T read_from_text(std::string_view text, std::vector<std::string>* unknown_paths);
// The same on the exact text route alone: what read_from_text gives, where it
// reads faster when it can.
template <class T>
T read_from_text_exact(std::string_view text, std::vector<std::string>* unknown_paths);
template <class T>
T read_from_value(const JsonValue& value);
// The same from a value the caller gives up: its strings are moved, not copied.
template <class T>
T read_from_value(JsonValue&& value);
// Reads a stream event from its text as parse_json_value + read_from_value would,
// without the tree where it can; false where that route has to give the answer
// (the event did not read, or reads only that way).
template <class T>
bool try_read_event_text(std::string_view text, T& out);
// A stream event from its text: straight from it where that can be done, else
// parsed (a syntax error is thrown as such) and given to `read_value`.
template <class T, class ReadValue>
T read_event_from_text(std::string_view text, ReadValue&& read_value) {
  T typed{};
  if (try_read_event_text(text, typed)) return typed;
  return read_value(parse_json_value(text));
}
// Appends the compact JSON text of a value. Writing never fails: every typed
// value has a text, so nothing on the way out handles a write error.
template <class T>
void write_json_text(const T& value, std::string& out);
// The tree a value writes, where a payload keeps a JsonValue (a Checked member)
// that a conversion builds from a typed one. Made where the type is described,
// for the types that need it.
template <class T>
JsonValue to_json_value(const T& value);
// A Checked member built from a typed value: kept as the value it writes.
template <class T>
Checked<T> checked_of(T value) {
  JsonValue given = to_json_value(value);
  return {std::move(given), std::move(value)};
}

}  // namespace vantorel

// `Extern` is empty where the type's source file makes the entry points, and
// `extern` where a header declares them made there.
#define VANTOREL_IO_ENTRIES(Extern, T)                                                    \
  Extern template T read_from_text<T>(std::string_view, std::vector<std::string>*);       \
  Extern template T read_from_text_exact<T>(std::string_view, std::vector<std::string>*); \
  Extern template T read_from_value<T>(const JsonValue&);                                 \
  Extern template T read_from_value<T>(JsonValue &&);                                     \
  Extern template void write_json_text<T>(const T&, std::string&)

#define VANTOREL_IO(T) VANTOREL_IO_ENTRIES(, T)

// Stream events also read from their text.
#define VANTOREL_EVENT_IO_ENTRIES(Extern, T) \
  VANTOREL_IO_ENTRIES(Extern, T);            \
  Extern template bool try_read_event_text<T>(std::string_view, T&)

#define VANTOREL_EVENT_IO(T) VANTOREL_EVENT_IO_ENTRIES(, T)
// For an event whose read hook is defined in its source file: a user that sees
// the engine (de/read.h) still takes the entry points made there.
#define VANTOREL_EXTERN_EVENT_IO(T) VANTOREL_EVENT_IO_ENTRIES(extern, T)

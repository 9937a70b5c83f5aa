// Whole values read (de/io.h): from text, the fast read first and the exact
// text route where it misses; from a value, by reference or moving.
#pragma once

#include "de/fast_read.h"
#include "de/io.h"
#include "de/readers.h"
#include "de/text_source.h"

namespace vantorel {

// The fast read first; where it misses, the exact route answers.
template <class T>
T read_from_text(std::string_view text, std::vector<std::string>* unknown_paths) {
  T out{};
  if (read_text_fast(text, out, unknown_paths)) return out;
  return read_from_text_exact<T>(text, unknown_paths);
}

template <class T>
T read_from_text_exact(std::string_view text, std::vector<std::string>* unknown_paths) {
  TextReader r(text);
  TextSource src(r, unknown_paths);
  T out{};
  read(src, out);
  r.end();
  return out;
}

template <class T>
bool try_read_event_text(std::string_view text, T& out) {
  T event{};
  if (!read_text_fast(text, event, nullptr)) return false;
  out = std::move(event);
  return true;
}

template <class T>
T read_from_value(const JsonValue& v) {
  ValueSource src(&v);
  T out{};
  read(src, out);
  return out;
}

template <class T>
T read_from_value(JsonValue&& v) {
  OwnedValueSource src(&v);
  T out{};
  read(src, out);
  return out;
}

}  // namespace vantorel

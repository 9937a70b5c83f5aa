// What every fuzz target shares: the formats picked by the first input byte, a
// call that may fail only with the core's own errors, and the checks on what
// comes out. Anything else stops the run with a message and an abort, which
// libFuzzer records as a crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collect/response_collector.h"
#include "convert/error.h"
#include "convert/format.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "route/router.h"

namespace vantorel::fuzz {

inline constexpr ApiFormat kFormats[] = {ApiFormat::OpenResponses, ApiFormat::OpenAiChatCompletions,
                                         ApiFormat::AnthropicMessages};

// The first byte chooses what to run; the rest is the payload.
struct Input {
  uint8_t selector = 0;
  std::string_view payload;
};

inline std::optional<Input> split_input(const uint8_t* data, size_t size) {
  if (size == 0) return std::nullopt;
  return Input{data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

// Lines of a stream, empty ones left out as the recordings have none.
inline std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Long texts are cut: the crashing input is saved beside the report anyway.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  constexpr size_t kShown = 4000;
  std::fprintf(stderr, "\n== %.*s\n%.*s%s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(std::min(detail.size(), kShown)), detail.data(),
               detail.size() > kShown ? " [...]" : "");
  std::abort();
}

// A failure of the core: its kind (-1 for a JSON error, -2 for memory) and text.
struct CoreError {
  int kind = 0;
  std::string text;
  bool operator==(const CoreError&) const = default;
};

inline constexpr int kSchema = static_cast<int>(ConvertError::Kind::SchemaValidation);

// Runs `f`; the errors the Python layer maps to its exceptions come back, any
// other escaping exception is a finding.
template <class F>
std::optional<CoreError> core_errors_only(F&& f) {
  try {
    std::forward<F>(f)();
    return std::nullopt;
  } catch (const ConvertError& e) {
    return CoreError{static_cast<int>(e.kind()), e.message()};
  } catch (const JsonError& e) {
    return CoreError{-1, e.display()};
  } catch (const std::bad_alloc&) {
    return CoreError{-2, "out of memory"};
  } catch (const std::exception& e) {
    fail("an exception other than the core's escaped", e.what());
  } catch (...) {
    fail("a non-standard exception escaped");
  }
}

// Strict UTF-8 as Python decodes it: no overlong forms, surrogates or code
// points past U+10FFFF.
inline bool valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || i + n > text.size()) return false;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return false;
    for (size_t k = 2; k < n; ++k)
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    i += n;
  }
  return true;
}

// Python hands the module valid UTF-8 only and decodes what it gives back
// strictly, so from such input every output and error text is valid UTF-8.
inline void check_utf8(bool input_utf8, std::string_view text, std::string_view what) {
  if (input_utf8 && !valid_utf8(text)) fail(std::string(what) + " is not valid UTF-8", text);
}

// The text the caller gets back from a call: its output or its error.
inline void check_answer_utf8(bool input_utf8, const std::optional<CoreError>& error,
                              std::string_view out, std::string_view what) {
  if (error)
    check_utf8(input_utf8, error->text, std::string(what) + " error");
  else
    check_utf8(input_utf8, out, what);
}

// Output text must be JSON this library reads.
inline JsonValue parse_output(std::string_view text, std::string_view what) {
  try {
    return parse_json_value(text);
  } catch (const JsonError& e) {
    fail(std::string(what) + " is not valid JSON: " + e.display(), text);
  }
}

// {"value":...,"warnings":[...]}; gives the value's text.
inline std::string envelope_value(std::string_view text, std::string_view what) {
  JsonValue envelope = parse_output(text, what);
  const JsonValue* value = envelope.find("value");
  const JsonValue* warnings = envelope.find("warnings");
  if (!envelope.is_object() || envelope.as_object().size() != 2 || !value || !warnings ||
      !warnings->is_array())
    fail(std::string(what) + " is not an envelope", text);
  return to_json_text(*value);
}

// A payload written in a dialect reads back in it. Written again, it reads back
// as itself: the first reading may still settle what the input left open (a
// block kept as given because a repeated key made it unreadable, say).
template <class Convert>
void check_reads_back(const std::string& value, ApiFormat format, std::string_view what,
                      Convert convert) {
  std::string settled = value;
  for (int round = 0; round < 2; ++round) {
    std::string again;
    if (auto error = core_errors_only([&] { again = convert(settled, format, format); }))
      fail(std::string(what) + " does not read back as " + std::string(format_name(format)) + ": " +
               error->text,
           settled);
    std::string read = envelope_value(again, what);
    if (round == 1 && read != settled) {
      size_t at = std::mismatch(read.begin(), read.end(), settled.begin(), settled.end()).first -
                  read.begin();
      size_t from = at < 200 ? 0 : at - 200;
      fail(std::string(what) + " changes when read back again, at byte " + std::to_string(at),
           settled.substr(from, 400) + "\n--\n" + read.substr(from, 400));
    }
    settled = std::move(read);
  }
}

inline void check_response_reads_back(const std::string& value, ApiFormat format,
                                      std::string_view what) {
  check_reads_back(value, format, what, [](const std::string& v, ApiFormat from, ApiFormat to) {
    return convert_response_json(v, from, to);
  });
}

// Events a stage wrote are events of its dialect: a collector of that dialect
// reads each one, and what it collects is a response of that dialect. A stream
// made from fuzzed events may still be refused for what it says (`whole` false),
// never for its shape; a stream made from a whole response is collected whole.
inline void check_events_collect(const JsonValue& events, ApiFormat format, std::string_view what,
                                 bool whole) {
  if (!events.is_array()) fail(std::string(what) + " is not an array", to_json_text(events));
  std::unique_ptr<ResponseCollector> collector = new_response_collector(format);
  for (const JsonValue& event : events.as_array()) {
    std::string text = to_json_text(event);
    auto error = core_errors_only([&] { collector->push_event_text(text); });
    if (error && (whole || error->kind == kSchema))
      fail(std::string(what) + " holds an event its collector refuses: " + error->text, text);
  }
  std::string collected;
  if (auto error = core_errors_only([&] { collected = collector->finalize(); })) {
    if (whole) fail(std::string(what) + " does not collect: " + error->text, to_json_text(events));
    return;
  }
  check_response_reads_back(envelope_value(collected, "collected response"), format,
                            "collected response");
}

}  // namespace vantorel::fuzz

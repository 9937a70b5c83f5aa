// Stream conversion: the first byte picks the pair, the rest is events, one per
// line. An event that fails changes nothing: a second converter fed only the
// events the first accepted answers exactly the same. What comes out is a stream
// of the target dialect.
#include "convert/warning.h"
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

namespace {

// What a converter answered to one call: its output text or its error.
struct Answer {
  // For a fed event, `text` is the event array the converter returned and `warnings` stays empty.
  // The defaulted equality compares all three fields, so two finishes match only if their error
  // kinds and texts, closing events and warnings are identical.
  std::string text;
  std::string warnings;
  std::optional<CoreError> error;
  bool operator==(const Answer&) const = default;
};

// Passes one line to the converter and records either the returned events text or the core error.
// Any other escaping exception aborts inside core_errors_only.
Answer feed(StreamConverter& converter, std::string_view line) {
  Answer answer;
  answer.error = core_errors_only([&] { answer.text = converter.process_event_text(line); });
  return answer;
}

// Both steps run under one guard, so a throw from finish_text or from writing the taken warnings
// becomes this answer's error. The warnings are written as JSON text, so they can be compared byte
// for byte.
Answer finish(StreamConverter& converter) {
  Answer answer;
  answer.error = core_errors_only([&] {
    answer.text = converter.finish_text();
    write_conversion_warnings_json(converter.take_warnings(), answer.warnings);
  });
  return answer;
}

// Used only in failure messages. Kind -1 is a JSON error, -2 is memory, and other numbers are
// ConvertError kinds.
std::string describe(const Answer& a) {
  return a.error ? "error " + std::to_string(a.error->kind) + ": " + a.error->text
                 : a.text + "\n-- warnings:\n" + a.warnings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  // There are six pairs, and the target always differs from the source. Pair 0 maps formats 0→1,
  // pair 1 maps 0→2, pair 3 maps 1→(1+1+1)%3=0, and pair 5 maps 2→(2+1+1)%3=1.
  int pair = input->selector % 6;
  ApiFormat from = kFormats[pair / 2];
  ApiFormat to = kFormats[(pair / 2 + 1 + pair % 2) % 3];
  std::vector<std::string_view> lines = lines_of(input->payload);
  bool utf8 = valid_utf8(input->payload);

  std::unique_ptr<StreamConverter> converter = new_stream_converter(from, to);
  // Each accepted line is kept with its exact output so the shadow replay can compare text for
  // text.
  std::vector<std::pair<std::string_view, std::string>> accepted;
  // Events from every successful call are appended in order, so the whole converted stream can be
  // collected at the end.
  JsonValue produced = JsonArray{};
  for (std::string_view line : lines) {
    Answer answer = feed(*converter, line);
    check_answer_utf8(utf8, answer.error, answer.text, "converted events");
    // A refused line contributes nothing, and its output is neither parsed nor kept.
    if (answer.error) continue;
    JsonValue events = parse_output(answer.text, "converted events");
    if (!events.is_array()) fail("converted events are not an array", answer.text);
    for (JsonValue& event : events.as_array()) produced.as_array().push_back(std::move(event));
    accepted.emplace_back(line, std::move(answer.text));
  }
  Answer last = finish(*converter);
  // Warnings are checked together with the closing events, because both texts go back to the
  // caller.
  check_answer_utf8(utf8, last.error, last.text + last.warnings, "closing events");

  // Replay only when some line failed. Without the failed lines, the shadow must answer the same
  // way.
  if (accepted.size() != lines.size()) {
    std::unique_ptr<StreamConverter> shadow = new_stream_converter(from, to);
    for (const auto& [line, text] : accepted) {
      Answer again = feed(*shadow, line);
      // The shadow must accept every line the first converter accepted and return byte-identical
      // events.
      if (again.error || again.text != text)
        fail("a failed event changed the converter", std::string(line) + "\n-- first:\n" + text +
                                                         "\n-- without the failed events:\n" +
                                                         describe(again));
    }
    // Here the whole answer must match, including any error text. This is stricter than the
    // collection target, which lets error texts differ.
    Answer shadow_last = finish(*shadow);
    if (shadow_last != last)
      fail("a failed event changed how the stream ends",
           describe(last) + "\n-- without the failed events:\n" + describe(shadow_last));
  }

  // The warnings must also be JSON, but only their parse is checked. The closing events join the
  // produced stream.
  if (!last.error) {
    parse_output(last.warnings, "stream warnings");
    JsonValue events = parse_output(last.text, "closing events");
    if (!events.is_array()) fail("closing events are not an array", last.text);
    for (JsonValue& event : events.as_array()) produced.as_array().push_back(std::move(event));
  }
  // The stream comes from fuzzed events, so the collector may refuse content, but a
  // schema-validation refusal still aborts.
  check_events_collect(produced, to, "converted stream", false);
  return 0;
}

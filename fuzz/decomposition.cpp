// Decomposition: the first byte picks the dialect, the rest is a whole response.
// The events it gives are a stream its own collector collects.
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  ApiFormat format = kFormats[input->selector % 3];

  std::string out;
  auto error = core_errors_only([&] { out = decompose_response_json(input->payload, format); });
  check_answer_utf8(valid_utf8(input->payload), error, out, "decomposition");
  if (error) return 0;
  JsonValue events = parse_output(envelope_value(out, "decomposition"), "decomposition");
  check_events_collect(events, format, "decomposition", true);
  return 0;
}

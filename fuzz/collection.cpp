// Collection: the first byte picks the dialect, the rest is events, one per line,
// then the collector is finalized. An event that fails leaves the outcome as if it
// had not been fed; what is collected reads back as a response of the dialect.
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

namespace {

struct Outcome {
  std::vector<std::string_view> accepted;
  std::string collected;
  std::optional<CoreError> error;
};

Outcome collect(ApiFormat format, const std::vector<std::string_view>& lines, bool utf8) {
  Outcome out;
  std::unique_ptr<ResponseCollector> collector = new_response_collector(format);
  for (std::string_view line : lines) {
    auto error = core_errors_only([&] { collector->push_event_text(line); });
    check_answer_utf8(utf8, error, {}, "fed event");
    if (!error) out.accepted.push_back(line);
  }
  out.error = core_errors_only([&] { out.collected = collector->finalize(); });
  check_answer_utf8(utf8, out.error, out.collected, "collected response");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  ApiFormat format = kFormats[input->selector % 3];
  std::vector<std::string_view> lines = lines_of(input->payload);

  bool utf8 = valid_utf8(input->payload);
  Outcome first = collect(format, lines, utf8);
  if (first.accepted.size() != lines.size()) {
    Outcome shadow = collect(format, first.accepted, utf8);
    if (shadow.accepted.size() != first.accepted.size())
      fail("a failed event changed which events the collector accepts");
    // An event refused for what it says still counts as seen, so the texts of
    // two failures may differ; success and the collected response may not.
    if (first.error.has_value() != shadow.error.has_value() || shadow.collected != first.collected)
      fail("a failed event changed the collected response",
           (first.error ? first.error->text : first.collected) +
               "\n-- without the failed events:\n" +
               (shadow.error ? shadow.error->text : shadow.collected));
  }
  if (!first.error)
    check_response_reads_back(envelope_value(first.collected, "collected response"), format,
                              "collected response");
  return 0;
}

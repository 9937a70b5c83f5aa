// Response conversion: the first byte picks the pair, the rest is the payload.
// What converts reads back in the target dialect.
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  ApiFormat from = kFormats[input->selector % 9 / 3];
  ApiFormat to = kFormats[input->selector % 3];

  std::string out;
  auto error = core_errors_only([&] { out = convert_response_json(input->payload, from, to); });
  check_answer_utf8(valid_utf8(input->payload), error, out, "converted response");
  if (error) return 0;
  check_response_reads_back(envelope_value(out, "converted response"), to, "converted response");
  return 0;
}

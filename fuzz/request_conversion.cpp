// Request conversion: the first byte picks the pair and the options, the rest is
// the payload. What converts reads back in the target dialect.
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  ApiFormat from = kFormats[input->selector % 9 / 3];
  ApiFormat to = kFormats[input->selector % 3];
  std::optional<ConversionConfig> config;
  if (int options = input->selector / 9 % 3; options > 0) config = ConversionConfig{options == 2};

  std::string out;
  if (core_errors_only([&] { out = convert_request_json(input->payload, from, to, config); }))
    return 0;
  check_reads_back(envelope_value(out, "converted request"), to, "converted request",
                   [](const std::string& v, ApiFormat f, ApiFormat t) {
                     return convert_request_json(v, f, t, std::nullopt);
                   });
  return 0;
}

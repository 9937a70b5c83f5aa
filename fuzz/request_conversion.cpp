// Request conversion: the first byte picks the pair and the options, the rest is
// the payload (after a line of options text, when the byte says so). What
// converts reads back in the target dialect.
#include "fuzz/checks.h"

using namespace vantorel;
using namespace vantorel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = split_input(data, size);
  if (!input) return 0;
  ApiFormat from = kFormats[input->selector % 9 / 3];
  ApiFormat to = kFormats[input->selector % 3];
  // Options: none, given as false or true, or read from the payload's first line.
  std::optional<ConversionConfig> config;
  std::string_view payload = input->payload;
  switch (input->selector / 9 % 4) {
    case 1:
    case 2:
      config = ConversionConfig{input->selector / 9 % 4 == 2};
      break;
    case 3: {
      size_t end = payload.find('\n');
      std::string_view text = payload.substr(0, end);
      payload = end == std::string_view::npos ? std::string_view() : payload.substr(end + 1);
      auto error = core_errors_only([&] { config = read_conversion_config(text); });
      check_answer_utf8(valid_utf8(text), error, {}, "options");
      if (error) return 0;
      break;
    }
    default:
      break;
  }

  std::string out;
  auto error = core_errors_only([&] { out = convert_request_json(payload, from, to, config); });
  check_answer_utf8(valid_utf8(payload), error, out, "converted request");
  if (error) return 0;
  check_reads_back(envelope_value(out, "converted request"), to, "converted request",
                   [](const std::string& v, ApiFormat f, ApiFormat t) {
                     return convert_request_json(v, f, t, std::nullopt);
                   });
  return 0;
}

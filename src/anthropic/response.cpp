#include "anthropic/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

AnthropicResponse anthropic_response_from_json_text(std::string_view text,
                                                    std::vector<std::string>* unknown_paths) {
  return read_from_text<AnthropicResponse>(text, unknown_paths);
}

JsonValue anthropic_response_to_json_value(const AnthropicResponse& response) {
  return to_json_value(response);
}

void anthropic_response_write_json(const AnthropicResponse& response, std::string& out) {
  write_json_text(response, out);
}

}  // namespace vantorel

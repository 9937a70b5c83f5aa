#include "anthropic/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

AnthropicRequest anthropic_request_from_json_text(std::string_view text,
                                                  std::vector<std::string>* unknown_paths) {
  return read_from_text<AnthropicRequest>(text, unknown_paths);
}

JsonValue anthropic_request_to_json_value(const AnthropicRequest& request) {
  return to_json_value(request);
}

JsonValue anthropic_request_to_json_value(AnthropicRequest&& request) {
  return to_json_value(std::move(request));
}

void anthropic_request_write_json(const AnthropicRequest& request, std::string& out) {
  write_json_text(request, out);
}

}  // namespace vantorel

#include "open_responses/request.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

OpenResponsesRequest open_responses_request_from_json_text(
    std::string_view text, std::vector<std::string>* unknown_paths) {
  return read_from_text<OpenResponsesRequest>(text, unknown_paths);
}

JsonValue open_responses_request_to_json_value(const OpenResponsesRequest& request) {
  return to_json_value(request);
}

JsonValue open_responses_request_to_json_value(OpenResponsesRequest&& request) {
  return to_json_value(std::move(request));
}

void open_responses_request_write_json(const OpenResponsesRequest& request, std::string& out) {
  write_json_text(request, out);
}

}  // namespace vantorel

#include "open_responses/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

OpenResponsesResponse open_responses_response_from_json_text(
    std::string_view text, std::vector<std::string>* unknown_paths) {
  return read_from_text<OpenResponsesResponse>(text, unknown_paths);
}

JsonValue open_responses_response_to_json_value(const OpenResponsesResponse& response) {
  return to_json_value(response);
}

JsonValue open_responses_response_to_json_value(OpenResponsesResponse&& response) {
  return to_json_value(std::move(response));
}

void open_responses_response_write_json(const OpenResponsesResponse& response, std::string& out) {
  write_json_text(response, out);
}

}  // namespace vantorel

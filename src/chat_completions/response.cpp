#include "chat_completions/response.h"

#include "de/read.h"
#include "de/write.h"

namespace vantorel {

ChatCompletionsOpenAiResponse chat_completions_open_ai_response_from_json_text(
    std::string_view text, std::vector<std::string>* unknown_paths) {
  return read_from_text<ChatCompletionsOpenAiResponse>(text, unknown_paths);
}

JsonValue chat_completions_open_ai_response_to_json_value(
    const ChatCompletionsOpenAiResponse& response) {
  return to_json_value(response);
}

JsonValue chat_completions_open_ai_response_to_json_value(
    ChatCompletionsOpenAiResponse&& response) {
  return to_json_value(std::move(response));
}

void chat_completions_open_ai_response_write_json(const ChatCompletionsOpenAiResponse& response,
                                                  std::string& out) {
  write_json_text(response, out);
}

}  // namespace vantorel

#include "chat_completions/request.h"

namespace vantorel {

ChatCompletionsOpenAiRequest chat_completions_open_ai_request_from_json_text(
    std::string_view text, std::vector<std::string>* unknown_paths) {
  return read_from_text<ChatCompletionsOpenAiRequest>(text, unknown_paths);
}

JsonValue chat_completions_open_ai_request_to_json_value(
    const ChatCompletionsOpenAiRequest& request) {
  return to_json_value(request);
}

JsonValue chat_completions_open_ai_request_to_json_value(ChatCompletionsOpenAiRequest&& request) {
  return to_json_value(std::move(request));
}

void chat_completions_open_ai_request_write_json(const ChatCompletionsOpenAiRequest& request,
                                                 std::string& out) {
  write_json_text(request, out);
}

}  // namespace vantorel

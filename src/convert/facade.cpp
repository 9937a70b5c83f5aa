#include "convert/facade.h"

#include "chat_completions/request.h"
#include "chat_completions/response.h"
#include "collect/open_responses_collector.h"
#include "collect/open_responses_decompose.h"
#include "json/writer.h"
#include "open_responses/request.h"
#include "open_responses/response.h"
#include "open_responses/stream_event.h"

namespace vantorel {

namespace {

// A whole payload read from text with its unknown-field warnings.
template <class T>
struct ReadPayload {
  T value;
  std::vector<ConversionWarning> warnings;
};

template <class T, class Reader>
ReadPayload<T> read_payload(std::string_view text, Reader reader, ApiFormat format,
                            std::string_view kind) {
  std::vector<std::string> paths;
  try {
    T value = reader(text, &paths);
    return {std::move(value), unknown_field_paths_to_warnings(std::move(paths), format, kind)};
  } catch (const JsonError& e) {
    throw ConvertError::schema(e);
  }
}

std::string envelope_text(JsonValue value, const std::vector<ConversionWarning>& warnings) {
  JsonObject members;
  members.reserve(2);
  members.emplace_back("value", std::move(value));
  members.emplace_back("warnings", conversion_warnings_to_json_value(warnings));
  return to_json_text(JsonValue(std::move(members)));
}

[[noreturn]] void unsupported(std::string_view what, ApiFormat from, ApiFormat to) {
  throw ConvertError::unsupported("unsupported " + std::string(what) + ": " +
                                  std::string(format_name(from)) + " -> " +
                                  std::string(format_name(to)));
}

}  // namespace

std::string convert_request_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>&) {
  if (from == to && from == ApiFormat::OpenResponses) {
    auto r = read_payload<OpenResponsesRequest>(payload, open_responses_request_from_json_text,
                                                from, "request");
    return envelope_text(open_responses_request_to_json_value(r.value), r.warnings);
  }
  if (from == to && from == ApiFormat::OpenAiChatCompletions) {
    auto r = read_payload<ChatCompletionsOpenAiRequest>(
        payload, chat_completions_open_ai_request_from_json_text, from, "request");
    return envelope_text(chat_completions_open_ai_request_to_json_value(r.value), r.warnings);
  }
  unsupported("request conversion", from, to);
}

std::string convert_response_json(std::string_view payload, ApiFormat from, ApiFormat to) {
  if (from == to && from == ApiFormat::OpenResponses) {
    auto r = read_payload<OpenResponsesResponse>(payload, open_responses_response_from_json_text,
                                                 from, "response");
    return envelope_text(open_responses_response_to_json_value(r.value), r.warnings);
  }
  if (from == to && from == ApiFormat::OpenAiChatCompletions) {
    auto r = read_payload<ChatCompletionsOpenAiResponse>(
        payload, chat_completions_open_ai_response_from_json_text, from, "response");
    return envelope_text(chat_completions_open_ai_response_to_json_value(r.value), r.warnings);
  }
  unsupported("response conversion", from, to);
}

std::string decompose_response_json(std::string_view payload, ApiFormat format) {
  if (format == ApiFormat::OpenResponses) {
    auto r = read_payload<OpenResponsesResponse>(payload, open_responses_response_from_json_text,
                                                 format, "response");
    auto d = open_responses_response_decompose_to_stream(std::move(r.value));
    JsonArray events;
    events.reserve(d.value.size());
    for (const auto& event : d.value)
      events.push_back(open_responses_stream_event_to_json_value(event));
    std::vector<ConversionWarning> warnings = std::move(r.warnings);
    for (auto& w : d.warnings) warnings.push_back(std::move(w));
    return envelope_text(JsonValue(std::move(events)), warnings);
  }
  throw ConvertError::unsupported("unsupported decomposition: " + std::string(format_name(format)));
}

std::unique_ptr<StreamConverter> new_stream_converter(ApiFormat from, ApiFormat to) {
  unsupported("stream conversion", from, to);
}

std::unique_ptr<ResponseCollector> new_response_collector(ApiFormat format) {
  if (format == ApiFormat::OpenResponses) return new_open_responses_response_collector();
  throw ConvertError::unsupported("unsupported collector: " + std::string(format_name(format)));
}

std::string json_array_text(const std::vector<JsonValue>& values) {
  std::string out;
  out.reserve(128);
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    write_json(values[i], out);
  }
  out += ']';
  return out;
}

}  // namespace vantorel

#include "convert/facade.h"

#include "chat_completions/convert/collector.h"
#include "chat_completions/convert/decompose_to_stream.h"
#include "chat_completions/convert/request_from_open_responses.h"
#include "chat_completions/convert/request_into_open_responses.h"
#include "chat_completions/convert/response_from_open_responses.h"
#include "chat_completions/convert/response_into_open_responses.h"
#include "chat_completions/convert/stream_from_open_responses.h"
#include "chat_completions/convert/stream_into_open_responses.h"
#include "chat_completions/request.h"
#include "chat_completions/response.h"
#include "chat_completions/stream_chunk.h"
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

// `size_hint`: the payload's length; the result is usually about as long.
std::string envelope_text(JsonValue value, const std::vector<ConversionWarning>& warnings,
                          size_t size_hint = 128) {
  JsonObject members;
  members.reserve(2);
  members.emplace_back("value", std::move(value));
  members.emplace_back("warnings", conversion_warnings_to_json_value(warnings));
  return to_json_text(JsonValue(std::move(members)), size_hint + size_hint / 8 + 64);
}

void append_warnings(std::vector<ConversionWarning>& to, std::vector<ConversionWarning>&& from) {
  to.reserve(to.size() + from.size());
  for (auto& w : from) to.push_back(std::move(w));
}

// Reads the payload, runs the converter and writes the envelope; the payload's
// unknown-field warnings come before the converter's.
template <class Source, class Reader, class Convert, class Writer>
std::string run_conversion(std::string_view payload, ApiFormat format, std::string_view kind,
                           Reader reader, Convert convert, Writer writer) {
  auto r = read_payload<Source>(payload, reader, format, kind);
  auto converted = convert(std::move(r.value));
  append_warnings(r.warnings, std::move(converted.warnings));
  return envelope_text(writer(std::move(converted.value)), r.warnings, payload.size());
}

// Same format: read and written back, without a converter.
template <class T>
Converted<T> pass_through(T value) {
  return {std::move(value), {}};
}

[[noreturn]] void unsupported(std::string_view what, ApiFormat from, ApiFormat to) {
  throw ConvertError::unsupported("unsupported " + std::string(what) + ": " +
                                  std::string(format_name(from)) + " -> " +
                                  std::string(format_name(to)));
}

}  // namespace

std::string convert_request_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>&) {
  using F = ApiFormat;
  auto write_open_responses = [](OpenResponsesRequest&& v) {
    return open_responses_request_to_json_value(std::move(v));
  };
  auto write_chat_completions = [](ChatCompletionsOpenAiRequest&& v) {
    return chat_completions_open_ai_request_to_json_value(std::move(v));
  };
  if (from == F::OpenResponses && to == F::OpenResponses)
    return run_conversion<OpenResponsesRequest>(payload, from, "request",
                                                open_responses_request_from_json_text,
                                                pass_through<OpenResponsesRequest>,
                                                write_open_responses);
  if (from == F::OpenAiChatCompletions && to == F::OpenAiChatCompletions)
    return run_conversion<ChatCompletionsOpenAiRequest>(
        payload, from, "request", chat_completions_open_ai_request_from_json_text,
        pass_through<ChatCompletionsOpenAiRequest>, write_chat_completions);
  if (from == F::OpenAiChatCompletions && to == F::OpenResponses)
    return run_conversion<ChatCompletionsOpenAiRequest>(
        payload, from, "request", chat_completions_open_ai_request_from_json_text,
        chat_completions_request_into_open_responses, write_open_responses);
  if (from == F::OpenResponses && to == F::OpenAiChatCompletions)
    return run_conversion<OpenResponsesRequest>(payload, from, "request",
                                                open_responses_request_from_json_text,
                                                chat_completions_request_from_open_responses,
                                                write_chat_completions);
  unsupported("request conversion", from, to);
}

std::string convert_response_json(std::string_view payload, ApiFormat from, ApiFormat to) {
  using F = ApiFormat;
  auto write_open_responses = [](OpenResponsesResponse&& v) {
    return open_responses_response_to_json_value(std::move(v));
  };
  auto write_chat_completions = [](ChatCompletionsOpenAiResponse&& v) {
    return chat_completions_open_ai_response_to_json_value(std::move(v));
  };
  if (from == F::OpenResponses && to == F::OpenResponses)
    return run_conversion<OpenResponsesResponse>(payload, from, "response",
                                                 open_responses_response_from_json_text,
                                                 pass_through<OpenResponsesResponse>,
                                                 write_open_responses);
  if (from == F::OpenAiChatCompletions && to == F::OpenAiChatCompletions)
    return run_conversion<ChatCompletionsOpenAiResponse>(
        payload, from, "response", chat_completions_open_ai_response_from_json_text,
        pass_through<ChatCompletionsOpenAiResponse>, write_chat_completions);
  if (from == F::OpenAiChatCompletions && to == F::OpenResponses)
    return run_conversion<ChatCompletionsOpenAiResponse>(
        payload, from, "response", chat_completions_open_ai_response_from_json_text,
        chat_completions_response_into_open_responses, write_open_responses);
  if (from == F::OpenResponses && to == F::OpenAiChatCompletions)
    return run_conversion<OpenResponsesResponse>(payload, from, "response",
                                                 open_responses_response_from_json_text,
                                                 chat_completions_response_from_open_responses,
                                                 write_chat_completions);
  unsupported("response conversion", from, to);
}

std::string decompose_response_json(std::string_view payload, ApiFormat format) {
  // Each decomposer's events become a JSON array in order.
  auto events_of = [](auto write_event) {
    return [write_event](auto&& events) {
      JsonArray values;
      values.reserve(events.size());
      for (auto& event : events) values.push_back(write_event(event));
      return JsonValue(std::move(values));
    };
  };
  if (format == ApiFormat::OpenResponses)
    return run_conversion<OpenResponsesResponse>(
        payload, format, "response", open_responses_response_from_json_text,
        open_responses_response_decompose_to_stream,
        events_of([](const OpenResponsesStreamEvent& e) {
          return open_responses_stream_event_to_json_value(e);
        }));
  if (format == ApiFormat::OpenAiChatCompletions)
    return run_conversion<ChatCompletionsOpenAiResponse>(
        payload, format, "response", chat_completions_open_ai_response_from_json_text,
        chat_completions_response_decompose_to_stream,
        events_of([](const ChatCompletionsStreamChunk& c) {
          return chat_completions_stream_chunk_to_json_value(c);
        }));
  throw ConvertError::unsupported("unsupported decomposition: " + std::string(format_name(format)));
}

std::unique_ptr<StreamConverter> new_stream_converter(ApiFormat from, ApiFormat to) {
  if (from == ApiFormat::OpenAiChatCompletions && to == ApiFormat::OpenResponses)
    return new_chat_completions_into_open_responses_stream();
  if (from == ApiFormat::OpenResponses && to == ApiFormat::OpenAiChatCompletions)
    return new_chat_completions_from_open_responses_stream();
  unsupported("stream conversion", from, to);
}

std::unique_ptr<ResponseCollector> new_response_collector(ApiFormat format) {
  if (format == ApiFormat::OpenResponses) return new_open_responses_response_collector();
  if (format == ApiFormat::OpenAiChatCompletions) return new_chat_completions_response_collector();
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

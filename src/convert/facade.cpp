/*
 * Turns payload text of one API format into another's and wraps the result in the
 * {"value":...,"warnings":[...]} envelope. Each entry point picks a reader, a converter and a
 * writer by its (from, to) pair and hands them to run_conversion. That function reads the payload
 * while gathering unknown-field paths, converts it, and writes the value with all warnings.
 * Same-format pairs are read and rewritten through pass_through, and pairs with no branch end in
 * unsupported, which throws. Stream converters and collectors are also made here, for the formats
 * that have them.
 */
#include "convert/facade.h"

#include "anthropic/request.h"
#include "anthropic/response.h"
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
    // The reader fills `paths` with the payload's unknown fields; these become warnings tagged
    // with the format and the kind, "request" or "response".
    T value = reader(text, &paths);
    return {std::move(value), unknown_field_paths_to_warnings(std::move(paths), format, kind)};
  } catch (const JsonError& e) {
    throw ConvertError::schema(e);
  }
}

// The envelope {"value":...,"warnings":[...]}, written straight as text: `write`
// appends the value's text. `size_hint`: the payload's length; the result is
// usually about as long.
template <class T, class Write>
std::string envelope_text(const T& value, Write write,
                          const std::vector<ConversionWarning>& warnings, size_t size_hint = 128) {
  std::string out;
  // Room for the payload, an eighth more, and the envelope's own text: an 800-byte payload
  // reserves 800 + 100 + 64 = 964.
  out.reserve(size_hint + size_hint / 8 + 64);
  out += "{\"value\":";
  write(value, out);
  out += ",\"warnings\":";
  write_conversion_warnings_json(warnings, out);
  out += '}';
  return out;
}

void append_warnings(std::vector<ConversionWarning>& to, std::vector<ConversionWarning>&& from) {
  // Reserves once, so moving many warnings in does not regrow the vector step by step.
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
  return envelope_text(converted.value, writer, r.warnings, payload.size());
}

// Same format: read and written back, without a converter.
template <class T>
Converted<T> pass_through(T value) {
  // No warnings: a same-format round trip adds none beyond the reader's unknown-field ones.
  return {std::move(value), {}};
}

[[noreturn]] void unsupported(std::string_view what, ApiFormat from, ApiFormat to) {
  // The message names both formats by format_name, for example "unsupported request conversion:
  // anthropic_messages -> open_responses".
  throw ConvertError::unsupported("unsupported " + std::string(what) + ": " +
                                  std::string(format_name(from)) + " -> " +
                                  std::string(format_name(to)));
}

}  // namespace

std::string convert_request_json(std::string_view payload, ApiFormat from, ApiFormat to,
                                 const std::optional<ConversionConfig>& config) {
  using F = ApiFormat;
  // Anthropic Messages passes through only when encrypted reasoning is not to be stripped. With
  // that option set, no later branch matches this pair, so it ends in unsupported.
  if (from == F::AnthropicMessages && to == F::AnthropicMessages &&
      !(config && config->strip_encrypted_reasoning))
    return run_conversion<AnthropicRequest>(
        payload, from, "request", anthropic_request_from_json_text, pass_through<AnthropicRequest>,
        [](const AnthropicRequest& v, std::string& out) { anthropic_request_write_json(v, out); });
  auto write_open_responses = [](const OpenResponsesRequest& v, std::string& out) {
    open_responses_request_write_json(v, out);
  };
  auto write_chat_completions = [](const ChatCompletionsOpenAiRequest& v, std::string& out) {
    chat_completions_open_ai_request_write_json(v, out);
  };
  // The config is not consulted for any other pair.
  if (from == F::OpenResponses && to == F::OpenResponses)
    return run_conversion<OpenResponsesRequest>(
        payload, from, "request", open_responses_request_from_json_text,
        pass_through<OpenResponsesRequest>, write_open_responses);
  if (from == F::OpenAiChatCompletions && to == F::OpenAiChatCompletions)
    return run_conversion<ChatCompletionsOpenAiRequest>(
        payload, from, "request", chat_completions_open_ai_request_from_json_text,
        pass_through<ChatCompletionsOpenAiRequest>, write_chat_completions);
  // The cross-format branches swap pass_through for a converter and write with the other format's
  // writer.
  if (from == F::OpenAiChatCompletions && to == F::OpenResponses)
    return run_conversion<ChatCompletionsOpenAiRequest>(
        payload, from, "request", chat_completions_open_ai_request_from_json_text,
        chat_completions_request_into_open_responses, write_open_responses);
  if (from == F::OpenResponses && to == F::OpenAiChatCompletions)
    return run_conversion<OpenResponsesRequest>(
        payload, from, "request", open_responses_request_from_json_text,
        chat_completions_request_from_open_responses, write_chat_completions);
  // Reached for any pair with Anthropic Messages other than its plain pass-through. unsupported
  // throws, so no return is needed after it.
  unsupported("request conversion", from, to);
}

std::string convert_response_json(std::string_view payload, ApiFormat from, ApiFormat to) {
  using F = ApiFormat;
  // Responses take no config, so the Anthropic pair passes through unconditionally.
  if (from == F::AnthropicMessages && to == F::AnthropicMessages)
    return run_conversion<AnthropicResponse>(
        payload, from, "response", anthropic_response_from_json_text,
        pass_through<AnthropicResponse>, [](const AnthropicResponse& v, std::string& out) {
          anthropic_response_write_json(v, out);
        });
  auto write_open_responses = [](const OpenResponsesResponse& v, std::string& out) {
    open_responses_response_write_json(v, out);
  };
  auto write_chat_completions = [](const ChatCompletionsOpenAiResponse& v, std::string& out) {
    chat_completions_open_ai_response_write_json(v, out);
  };
  if (from == F::OpenResponses && to == F::OpenResponses)
    return run_conversion<OpenResponsesResponse>(
        payload, from, "response", open_responses_response_from_json_text,
        pass_through<OpenResponsesResponse>, write_open_responses);
  if (from == F::OpenAiChatCompletions && to == F::OpenAiChatCompletions)
    return run_conversion<ChatCompletionsOpenAiResponse>(
        payload, from, "response", chat_completions_open_ai_response_from_json_text,
        pass_through<ChatCompletionsOpenAiResponse>, write_chat_completions);
  if (from == F::OpenAiChatCompletions && to == F::OpenResponses)
    return run_conversion<ChatCompletionsOpenAiResponse>(
        payload, from, "response", chat_completions_open_ai_response_from_json_text,
        chat_completions_response_into_open_responses, write_open_responses);
  if (from == F::OpenResponses && to == F::OpenAiChatCompletions)
    return run_conversion<OpenResponsesResponse>(
        payload, from, "response", open_responses_response_from_json_text,
        chat_completions_response_from_open_responses, write_chat_completions);
  // As with requests, a pair with Anthropic Messages on only one side is refused here.
  unsupported("response conversion", from, to);
}

std::string decompose_response_json(std::string_view payload, ApiFormat format) {
  // Each decomposer's events become a JSON array in order.
  auto events_of = [](auto write_event) {
    // The returned writer fits run_conversion's Writer slot: each event is turned into a JSON
    // value, then written inside brackets with commas between.
    return [write_event](const auto& events, std::string& out) {
      out += '[';
      for (size_t i = 0; i < events.size(); ++i) {
        if (i) out += ',';
        write_json(write_event(events[i]), out);
      }
      out += ']';
    };
  };
  // The decomposer fills the converter step: it turns the whole response into its stream events,
  // and that event list becomes the envelope's value.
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
  // Anthropic Messages responses have no decomposer and land here.
  throw ConvertError::unsupported("unsupported decomposition: " + std::string(format_name(format)));
}

std::unique_ptr<StreamConverter> new_stream_converter(ApiFormat from, ApiFormat to) {
  // Only the two cross-format directions stream; same-format and Anthropic pairs throw.
  if (from == ApiFormat::OpenAiChatCompletions && to == ApiFormat::OpenResponses)
    return new_chat_completions_into_open_responses_stream();
  if (from == ApiFormat::OpenResponses && to == ApiFormat::OpenAiChatCompletions)
    return new_chat_completions_from_open_responses_stream();
  unsupported("stream conversion", from, to);
}

std::unique_ptr<ResponseCollector> new_response_collector(ApiFormat format) {
  // One collector per format, for the two formats that have one; Anthropic Messages throws.
  if (format == ApiFormat::OpenResponses) return new_open_responses_response_collector();
  if (format == ApiFormat::OpenAiChatCompletions) return new_chat_completions_response_collector();
  throw ConvertError::unsupported("unsupported collector: " + std::string(format_name(format)));
}
}  // namespace vantorel

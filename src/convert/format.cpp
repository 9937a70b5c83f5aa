/*
 * Maps each ApiFormat to its wire name and its display name, parses a wire name back, and reads
 * the conversion config from JSON text. parse_format_name tries the enum's three values against
 * format_name, so the names it accepts are exactly those format_name gives.
 */
#include "convert/format.h"

#include "convert/error.h"
#include "de/read.h"

namespace vantorel {

std::string_view format_name(ApiFormat f) {
  switch (f) {
    case ApiFormat::OpenResponses:
      return "open_responses";
    case ApiFormat::OpenAiChatCompletions:
      return "openai_chat_completions";
    case ApiFormat::AnthropicMessages:
      return "anthropic_messages";
  }
  // Reached only for a value outside the three enumerators, which gets empty text.
  return "";
}

std::string_view display_name(ApiFormat f) {
  switch (f) {
    case ApiFormat::OpenResponses:
      return "Open Responses";
    case ApiFormat::OpenAiChatCompletions:
      return "OpenAI Chat Completions";
    case ApiFormat::AnthropicMessages:
      return "Anthropic Messages";
  }
  return "";
}

ApiFormat parse_format_name(std::string_view name) {
  for (auto f :
       {ApiFormat::OpenResponses, ApiFormat::OpenAiChatCompletions, ApiFormat::AnthropicMessages})
    if (format_name(f) == name) return f;
  throw ConvertError::invalid_input(
      "unknown format name: " + std::string(name) +
      ". Supported formats: open_responses, openai_chat_completions, anthropic_messages");
}

namespace {
struct ConfigRecord {
  bool strip_encrypted_reasoning = false;
  static constexpr std::string_view expecting = "struct ConversionConfig";
  static constexpr auto fields =
      std::make_tuple(dflt("strip_encrypted_reasoning", &ConfigRecord::strip_encrypted_reasoning));
};
}  // namespace

ConversionConfig read_conversion_config(std::string_view text) {
  // No path list is passed, so unknown fields are not gathered as warnings; the flag is copied
  // into the public struct.
  auto record = read_from_text<ConfigRecord>(text, nullptr);
  return ConversionConfig{record.strip_encrypted_reasoning};
}

}  // namespace vantorel

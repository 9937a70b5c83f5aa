// Format names and request-conversion options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel {

enum class ApiFormat : uint8_t { OpenResponses, OpenAiChatCompletions, AnthropicMessages };

std::string_view format_name(ApiFormat f);
std::string_view display_name(ApiFormat f);
// Exact, case-sensitive; throws ConvertError (InvalidInput) naming the text as given.
ApiFormat parse_format_name(std::string_view name);

struct ConversionConfig {
  bool strip_encrypted_reasoning = false;
};

// Throws JsonError; the caller reports it as "invalid config: {}".
ConversionConfig read_conversion_config(std::string_view text);

}  // namespace vantorel

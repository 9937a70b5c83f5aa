// One increment of a streamed content block: the "delta" of a
// content_block_delta event. Any kind it does not know, by name or by a
// position past the last, is `Unknown`, written back as {"type":"Unknown"}.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "anthropic/citations.h"
#include "de/describe.h"

namespace vantorel {

struct AnthropicStreamDelta {
  struct TextDelta {
    std::string text;
    static constexpr std::string_view expecting = "struct variant AnthropicStreamDelta::TextDelta";
    static constexpr auto fields = std::make_tuple(req("text", &TextDelta::text));
  };
  // A piece of JSON text, kept unparsed.
  struct InputJsonDelta {
    std::string partial_json;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamDelta::InputJsonDelta";
    static constexpr auto fields =
        std::make_tuple(req("partial_json", &InputJsonDelta::partial_json));
  };
  struct CitationsDelta {
    AnthropicCitation citation;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamDelta::CitationsDelta";
    static constexpr auto fields = std::make_tuple(req("citation", &CitationsDelta::citation));
  };
  struct ThinkingDelta {
    std::string thinking;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamDelta::ThinkingDelta";
    static constexpr auto fields = std::make_tuple(req("thinking", &ThinkingDelta::thinking));
  };
  struct SignatureDelta {
    std::string signature;
    static constexpr std::string_view expecting =
        "struct variant AnthropicStreamDelta::SignatureDelta";
    static constexpr auto fields = std::make_tuple(req("signature", &SignatureDelta::signature));
  };
  struct Unknown {
    static constexpr std::string_view expecting = "struct variant AnthropicStreamDelta::Unknown";
    static constexpr auto fields = std::make_tuple();
  };

  std::variant<TextDelta, InputJsonDelta, CitationsDelta, ThinkingDelta, SignatureDelta, Unknown>
      value;
  static constexpr std::string_view expecting = "internally tagged enum AnthropicStreamDelta";
  static constexpr auto tags = std::to_array<std::string_view>(
      {"text_delta", "input_json_delta", "citations_delta", "thinking_delta", "signature_delta"});
  static constexpr bool has_fallback = true;
};

}  // namespace vantorel

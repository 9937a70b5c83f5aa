#include "anthropic/convert/request_reasoning_from_open_responses.h"

#include <utility>

#include "anthropic/convert/reasoning_thinking.h"

namespace vantorel {

std::optional<AnthropicInputContentBlock> anthropic_block_from_open_responses_reasoning(
    Tagged::Reasoning reasoning, AnthropicConversionContext& context) {
  if (context.strip_encrypted_reasoning) return std::nullopt;
  AnthropicReasoningContent content = anthropic_reasoning_content(std::move(reasoning));
  // Anthropic checks the signature of every thinking block it is sent:
  // another provider's reasoning has none.
  if (content.thinking && !content.encrypted) {
    context.warning_context.warn("reasoning", WarningAction::Dropped,
                                 "thinking without a signature");
    return std::nullopt;
  }
  return anthropic_thinking_block<AnthropicInputContentBlock>(std::move(content),
                                                              context.warning_context);
}

}  // namespace vantorel

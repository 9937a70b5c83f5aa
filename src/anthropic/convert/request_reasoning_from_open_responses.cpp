#include "anthropic/convert/request_reasoning_from_open_responses.h"

#include <utility>

#include "anthropic/convert/reasoning_summary_text.h"

namespace vantorel {

std::optional<AnthropicInputContentBlock> anthropic_block_from_open_responses_reasoning(
    Tagged::Reasoning reasoning, AnthropicConversionContext& context) {
  using Block = AnthropicInputContentBlock;
  if (context.strip_encrypted_reasoning) return std::nullopt;
  WarningContext& ctx = context.warning_context;
  const bool is_signed = reasoning.encrypted_content && !reasoning.encrypted_content->empty();
  if (!reasoning.summary.empty()) {
    // Anthropic checks the signature of every thinking block it is sent:
    // another provider's reasoning has none.
    if (!is_signed) {
      ctx.warn("reasoning", WarningAction::Dropped, "thinking without a signature");
      return std::nullopt;
    }
    Block::Thinking thinking;
    for (size_t k = 0; k < reasoning.summary.size(); ++k) {
      if (k) thinking.thinking += reasoning_summary_separator;
      thinking.thinking += reasoning.summary[k].text;
    }
    thinking.signature = std::move(*reasoning.encrypted_content);
    return Block{std::move(thinking)};
  }
  if (is_signed) return Block{Block::RedactedThinking{std::move(*reasoning.encrypted_content)}};
  ctx.warn("reasoning", WarningAction::Dropped, "empty reasoning item");
  return std::nullopt;
}

}  // namespace vantorel

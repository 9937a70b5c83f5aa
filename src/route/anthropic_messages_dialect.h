// The Anthropic Messages entry in the dialect table. Its converters are not built
// yet, so every conversion, stream, collector and decomposition that needs one is
// refused by name.
#pragma once

#include "convert/format.h"

namespace vantorel {

struct AnthropicMessagesDialect {
  static constexpr ApiFormat format = ApiFormat::AnthropicMessages;
};

}  // namespace vantorel

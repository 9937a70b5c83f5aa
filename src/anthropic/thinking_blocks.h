// The thinking, redacted thinking and tool search result blocks, the same
// records in requests and responses; each union names its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "anthropic/cache_control.h"
#include "anthropic/search_results.h"
#include "de/describe.h"

namespace vantorel {

// The signature is carried, not checked.
template <FixedName Expecting>
struct AnthropicThinkingBlock {
  std::string thinking;
  std::string signature;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("thinking", &AnthropicThinkingBlock::thinking),
                      req("signature", &AnthropicThinkingBlock::signature));
};

template <FixedName Expecting>
struct AnthropicRedactedThinkingBlock {
  std::string data;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("data", &AnthropicRedactedThinkingBlock::data));
};

template <FixedName Expecting>
struct AnthropicToolSearchToolResultBlock {
  std::string tool_use_id;
  AnthropicToolSearchToolResultContent content;
  std::optional<CacheControl> cache_control;
  using B = AnthropicToolSearchToolResultBlock;
  static constexpr std::string_view expecting = Expecting.view();
  static constexpr auto fields =
      std::make_tuple(req("tool_use_id", &B::tool_use_id), req("content", &B::content),
                      opt("cache_control", &B::cache_control));
};

}  // namespace vantorel

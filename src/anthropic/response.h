// A whole Anthropic Messages response (also the message of a message_start
// event).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "anthropic/names.h"
#include "anthropic/output_blocks.h"
#include "anthropic/usage.h"
#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// `expires_at` is a time kept as the text received.
struct AnthropicContainer {
  std::string id;
  std::string expires_at;
  static constexpr std::string_view expecting = "struct AnthropicContainer";
  static constexpr auto fields = std::make_tuple(
      req("id", &AnthropicContainer::id), req("expires_at", &AnthropicContainer::expires_at));
};

// The response's own service tier and the one inside its usage are kept apart.
struct AnthropicResponse {
  std::string id;
  std::string type;  // any text; "message" in practice
  AnthropicRole role = AnthropicRole::Assistant;
  std::string model;
  std::vector<AnthropicOutputContentBlock> content;
  std::optional<AnthropicStopReason> stop_reason;
  std::optional<std::string> stop_sequence;
  AnthropicUsage usage;
  std::optional<AnthropicContainer> container;
  std::optional<AnthropicServiceTier> service_tier;

  using R = AnthropicResponse;
  static constexpr std::string_view expecting = "struct AnthropicResponse";
  static constexpr auto fields = std::make_tuple(
      req("id", &R::id), req("type", &R::type), req("role", &R::role), req("model", &R::model),
      req("content", &R::content), opt("stop_reason", &R::stop_reason),
      opt("stop_sequence", &R::stop_sequence), req("usage", &R::usage),
      opt("container", &R::container), opt("service_tier", &R::service_tier));
};

static_assert(field_count<AnthropicResponse>() == 10);

}  // namespace vantorel

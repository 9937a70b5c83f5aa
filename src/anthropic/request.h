// An Anthropic Messages request body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "anthropic/cache_control.h"
#include "anthropic/content_blocks.h"
#include "anthropic/names.h"
#include "anthropic/settings.h"
#include "anthropic/tools.h"
#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"

namespace vantorel {

// Model, token limit and messages are required; nothing is checked beyond the
// JSON kinds. `container` is a text here, unlike a response's.
struct AnthropicRequest {
  // The first three keys must be present when reading; the zero here is only the value before a
  // read fills it.
  std::string model;
  uint64_t max_tokens = 0;
  std::vector<AnthropicMessage> messages;
  std::optional<AnthropicSystem> system;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<uint64_t> top_k;
  std::optional<std::vector<std::string>> stop_sequences;
  // Optional so that an absent key stays distinct from an explicit false.
  std::optional<bool> stream;
  std::optional<AnthropicMetadata> metadata;
  std::optional<std::vector<AnthropicToolUnion>> tools;
  std::optional<AnthropicToolChoice> tool_choice;
  std::optional<AnthropicThinkingConfig> thinking;
  // May hold a tier name no enum knows, kept as it was written.
  std::optional<AnthropicServiceTier> service_tier;
  std::optional<CacheControl> cache_control;
  std::optional<std::string> container;
  std::optional<std::string> inference_geo;
  std::optional<AnthropicOutputConfig> output_config;

  using R = AnthropicRequest;
  static constexpr std::string_view expecting = "struct AnthropicRequest";
  // A req key must be in the object for it to read; an opt key may be left out and leaves its
  // member empty.
  static constexpr auto fields = std::make_tuple(
      req("model", &R::model), req("max_tokens", &R::max_tokens), req("messages", &R::messages),
      opt("system", &R::system), opt("temperature", &R::temperature), opt("top_p", &R::top_p),
      opt("top_k", &R::top_k), opt("stop_sequences", &R::stop_sequences), opt("stream", &R::stream),
      opt("metadata", &R::metadata), opt("tools", &R::tools), opt("tool_choice", &R::tool_choice),
      opt("thinking", &R::thinking), opt("service_tier", &R::service_tier),
      opt("cache_control", &R::cache_control), opt("container", &R::container),
      opt("inference_geo", &R::inference_geo), opt("output_config", &R::output_config));
};

// Pins the number of entries in fields at 18, one per member, so a member added without its entry,
// or the reverse, stops the build until both agree.
static_assert(field_count<AnthropicRequest>() == 18);

}  // namespace vantorel

// Token usage of a response and its three small records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "anthropic/names.h"
#include "de/describe.h"

namespace vantorel {

// Once output_tokens_details is present, thinking_tokens must be in it.
struct AnthropicOutputTokensDetails {
  uint64_t thinking_tokens = 0;
  static constexpr std::string_view expecting = "struct AnthropicOutputTokensDetails";
  static constexpr auto fields =
      std::make_tuple(req("thinking_tokens", &AnthropicOutputTokensDetails::thinking_tokens));
};

// Both counts are required whenever cache_creation appears; cache_creation_input_tokens in the
// usage record is a separate optional key.
struct AnthropicCacheCreation {
  uint64_t ephemeral_5m_input_tokens = 0;
  uint64_t ephemeral_1h_input_tokens = 0;
  using C = AnthropicCacheCreation;
  static constexpr std::string_view expecting = "struct AnthropicCacheCreation";
  static constexpr auto fields =
      std::make_tuple(req("ephemeral_5m_input_tokens", &C::ephemeral_5m_input_tokens),
                      req("ephemeral_1h_input_tokens", &C::ephemeral_1h_input_tokens));
};

// web_search_requests is required once server_tool_use appears; web_fetch_requests may be absent.
struct AnthropicServerToolUsage {
  uint64_t web_search_requests = 0;
  std::optional<uint64_t> web_fetch_requests;
  using S = AnthropicServerToolUsage;
  static constexpr std::string_view expecting = "struct AnthropicServerToolUsage";
  static constexpr auto fields =
      std::make_tuple(req("web_search_requests", &S::web_search_requests),
                      opt("web_fetch_requests", &S::web_fetch_requests));
};

// `InputCountOptional`: the form a message_delta event carries, where the
// service may send only the output count. Everywhere else the input count is
// required.
template <bool InputCountOptional>
struct AnthropicUsageOf {
  using InputCount = std::conditional_t<InputCountOptional, std::optional<uint64_t>, uint64_t>;
  // Value-initialized: 0 for AnthropicUsage, nullopt for the message_delta form, so only the
  // latter can tell an absent count from zero.
  InputCount input_tokens{};
  uint64_t output_tokens = 0;
  std::optional<AnthropicOutputTokensDetails> output_tokens_details;
  std::optional<uint64_t> cache_creation_input_tokens;
  std::optional<uint64_t> cache_read_input_tokens;
  std::optional<AnthropicCacheCreation> cache_creation;
  std::optional<AnthropicServerToolUsage> server_tool_use;
  std::optional<AnthropicServiceTier> service_tier;
  std::optional<std::string> inference_geo;

  using U = AnthropicUsageOf;
  // if constexpr keeps only the matching branch, so req and opt may return different types and
  // fields still deduces one tuple type per instantiation.
  static constexpr auto input_field() {
    if constexpr (InputCountOptional)
      return opt("input_tokens", &U::input_tokens);
    else
      return req("input_tokens", &U::input_tokens);
  }
  // Both instantiations report the same expecting name.
  static constexpr std::string_view expecting = "struct AnthropicUsage";
  // input_field() comes first in both forms, so key order matches. Example: {"output_tokens":12}
  // reads as AnthropicMessageDeltaUsage with input_tokens nullopt and output_tokens 12, but as
  // AnthropicUsage it fails on the missing required input_tokens.
  static constexpr auto fields = std::make_tuple(
      input_field(), req("output_tokens", &U::output_tokens),
      opt("output_tokens_details", &U::output_tokens_details),
      opt("cache_creation_input_tokens", &U::cache_creation_input_tokens),
      opt("cache_read_input_tokens", &U::cache_read_input_tokens),
      opt("cache_creation", &U::cache_creation), opt("server_tool_use", &U::server_tool_use),
      opt("service_tier", &U::service_tier), opt("inference_geo", &U::inference_geo));
};

using AnthropicUsage = AnthropicUsageOf<false>;
using AnthropicMessageDeltaUsage = AnthropicUsageOf<true>;

}  // namespace vantorel

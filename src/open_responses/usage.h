// Token usage, incomplete details and the error of a whole response.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "de/describe.h"

namespace vantorel {

struct InputTokensDetails {
  uint64_t cached_tokens = 0;
  std::optional<uint64_t> cache_write_tokens;
  static constexpr std::string_view expecting = "struct InputTokensDetails";
  static constexpr auto fields =
      std::make_tuple(req("cached_tokens", &InputTokensDetails::cached_tokens),
                      opt("cache_write_tokens", &InputTokensDetails::cache_write_tokens));
};

struct OutputTokensDetails {
  uint64_t reasoning_tokens = 0;
  static constexpr std::string_view expecting = "struct OutputTokensDetails";
  static constexpr auto fields =
      std::make_tuple(req("reasoning_tokens", &OutputTokensDetails::reasoning_tokens));
};

// The three counts are independent: nothing here computes or checks the total.
struct Usage {
  uint64_t input_tokens = 0;
  uint64_t output_tokens = 0;
  uint64_t total_tokens = 0;
  std::optional<InputTokensDetails> input_tokens_details;
  std::optional<OutputTokensDetails> output_tokens_details;
  static constexpr std::string_view expecting = "struct Usage";
  static constexpr auto fields = std::make_tuple(
      req("input_tokens", &Usage::input_tokens), req("output_tokens", &Usage::output_tokens),
      req("total_tokens", &Usage::total_tokens),
      opt("input_tokens_details", &Usage::input_tokens_details),
      // Clients expect the key to be there, so an absent value is written as null.
      opt("output_tokens_details", &Usage::output_tokens_details, Write::Null));
};

// Why a response stopped short; the reason is free text.
struct IncompleteDetails {
  std::string reason;
  static constexpr std::string_view expecting = "struct IncompleteDetails";
  static constexpr auto fields = std::make_tuple(req("reason", &IncompleteDetails::reason));
};

struct OpenResponsesError {
  std::string code;
  std::string message;
  static constexpr std::string_view expecting = "struct OpenResponsesError";
  static constexpr auto fields = std::make_tuple(req("code", &OpenResponsesError::code),
                                                 req("message", &OpenResponsesError::message));
};

}  // namespace vantorel

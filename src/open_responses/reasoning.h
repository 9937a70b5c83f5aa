// The reasoning settings: a request's ReasoningConfig and the response's echo of it.
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "de/describe.h"
#include "open_responses/enums.h"

namespace vantorel {

struct ReasoningConfig {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
  static constexpr std::string_view expecting = "struct ReasoningConfig";
  static constexpr auto fields = std::make_tuple(opt("effort", &ReasoningConfig::effort),
                                                 opt("summary", &ReasoningConfig::summary));
};

// The summary is defaulted, so a one-element array form is enough, and it is
// always written (null when absent), as responses carry the key.
struct ResponseReasoningConfig {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
  static constexpr std::string_view expecting = "struct ResponseReasoningConfig";
  static constexpr auto fields =
      std::make_tuple(opt("effort", &ResponseReasoningConfig::effort),
                      dflt("summary", &ResponseReasoningConfig::summary, Write::Null));
};

}  // namespace vantorel

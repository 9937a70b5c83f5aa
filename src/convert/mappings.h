// Open settings of the other dialects (a known name or any other text) mapped
// onto the closed Open Responses settings. A value without an exact counterpart
// is replaced or dropped with a warning under the caller's current path.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "chat_completions/messages.h"
#include "chat_completions/request_settings.h"
#include "convert/warning.h"
#include "open_responses/enums.h"

namespace vantorel {

template <class To, class From>
constexpr bool setting_names_cover() {
  for (std::string_view name : Setting<From>::names) {
    bool found = false;
    for (std::string_view other : Setting<To>::names) found = found || name == other;
    if (!found) return false;
  }
  return true;
}

// The setting of the other dialect that has the same name (the enums of the two
// dialects do not list their names in the same order).
template <class To, class From>
To setting_of_same_name(From from) {
  static_assert(setting_names_cover<To, From>(), "every name must exist on both sides");
  std::string_view name = Setting<From>::names[static_cast<size_t>(from)];
  size_t i = 0;
  while (Setting<To>::names[i] != name) ++i;
  return static_cast<To>(i);
}

// auto, low and high by name; any other text is dropped.
std::optional<ImageDetail> image_detail_into_open_responses(ChatCompletionsImageDetail detail,
                                                            WarningContext& ctx,
                                                            std::string_view field);

// The four shared tiers by name; scale becomes priority; any other text is dropped.
std::optional<ServiceTier> chat_completions_request_service_tier_into_open_responses(
    ChatCompletionsServiceTier tier, WarningContext& ctx, std::string_view field);

}  // namespace vantorel

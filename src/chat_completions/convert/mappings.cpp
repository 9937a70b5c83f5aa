/*
 * Maps two open Chat Completions settings onto closed Open Responses ones. A known image detail is
 * carried over by name; any other text is dropped with a warning at field. A service tier of scale
 * becomes priority with a Changed warning, and every other tier goes to the shared service_tier
 * mapping.
 */
#include "chat_completions/convert/mappings.h"

#include <string>
#include <utility>
#include <variant>

namespace vantorel {

std::optional<ImageDetail> image_detail_into_open_responses(ChatCompletionsImageDetail detail,
                                                            WarningContext& ctx,
                                                            std::string_view field) {
  // When the detail is not one of the known values, it holds other text, which is quoted in the
  // warning.
  if (const auto* known = detail.known()) return setting_of_same_name<ImageDetail>(*known);
  ctx.warn(field, WarningAction::Dropped, "unknown image detail '" + *detail.other() + "'");
  return std::nullopt;
}

std::optional<ServiceTier> chat_completions_request_service_tier_into_open_responses(
    ChatCompletionsServiceTier tier, WarningContext& ctx, std::string_view field) {
  if (tier.known() && *tier.known() == ChatCompletionsKnownServiceTier::Scale) {
    ctx.warn(field, WarningAction::Changed,
             "service_tier=scale is not available in Open Responses and was mapped to priority");
    return ServiceTier::Priority;
  }
  // Scale is handled before this call, so the shared mapping only sees the remaining tiers, passed
  // by their text.
  return service_tier_into_open_responses(tier.text(), {}, "service_tier", ctx, field);
}

}  // namespace vantorel

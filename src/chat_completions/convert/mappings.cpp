#include "chat_completions/convert/mappings.h"

#include <string>
#include <utility>
#include <variant>

namespace vantorel {

std::optional<ImageDetail> image_detail_into_open_responses(ChatCompletionsImageDetail detail,
                                                            WarningContext& ctx,
                                                            std::string_view field) {
  if (auto* known = std::get_if<ChatCompletionsKnownImageDetail>(&detail.value)) {
    switch (*known) {
      case ChatCompletionsKnownImageDetail::Auto:
        return ImageDetail::Auto;
      case ChatCompletionsKnownImageDetail::Low:
        return ImageDetail::Low;
      case ChatCompletionsKnownImageDetail::High:
        return ImageDetail::High;
    }
  }
  // The reader holds every known name as the known kind, so a text is never one.
  auto& text = std::get<std::string>(detail.value);
  ctx.warn(field, WarningAction::Dropped, "unknown image detail '" + text + "'");
  return std::nullopt;
}

std::optional<ServiceTier> chat_completions_request_service_tier_into_open_responses(
    ChatCompletionsServiceTier tier, WarningContext& ctx, std::string_view field) {
  if (auto* known = std::get_if<ChatCompletionsKnownServiceTier>(&tier.value)) {
    switch (*known) {
      case ChatCompletionsKnownServiceTier::Auto:
        return ServiceTier::Auto;
      case ChatCompletionsKnownServiceTier::Default:
        return ServiceTier::Default;
      case ChatCompletionsKnownServiceTier::Flex:
        return ServiceTier::Flex;
      case ChatCompletionsKnownServiceTier::Priority:
        return ServiceTier::Priority;
      case ChatCompletionsKnownServiceTier::Scale:
        ctx.warn(field, WarningAction::Changed,
                 "service_tier=scale is not available in Open Responses and was mapped to "
                 "priority");
        return ServiceTier::Priority;
    }
  }
  auto& text = std::get<std::string>(tier.value);
  ctx.warn(field, WarningAction::Dropped, "unknown service_tier '" + text + "'");
  return std::nullopt;
}

}  // namespace vantorel

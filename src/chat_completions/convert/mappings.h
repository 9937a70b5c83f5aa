// Open settings of Chat Completions (a known name or any other text) mapped onto
// the closed Open Responses settings. A value without an exact counterpart is
// replaced or dropped with a warning under the caller's current path.
#pragma once

#include <optional>
#include <string_view>

#include "chat_completions/messages.h"
#include "chat_completions/request_settings.h"
#include "convert/mappings.h"
#include "convert/warning.h"
#include "open_responses/enums.h"

namespace vantorel {

// What a value Chat Completions has no place for is dropped with.
inline constexpr std::string_view kNotInChatCompletions = "not supported in Chat Completions";

// auto, low and high by name; any other text is dropped.
std::optional<ImageDetail> image_detail_into_open_responses(ChatCompletionsImageDetail detail,
                                                            WarningContext& ctx,
                                                            std::string_view field);

// The four shared tiers by name; scale becomes priority, with a warning; any
// other text is dropped.
std::optional<ServiceTier> chat_completions_request_service_tier_into_open_responses(
    ChatCompletionsServiceTier tier, WarningContext& ctx, std::string_view field);

}  // namespace vantorel

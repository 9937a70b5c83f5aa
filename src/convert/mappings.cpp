/*
 * Maps a dialect's tier name onto the hub's tier. The renamings are checked first, so one wins
 * over a hub tier of the same name, and a name matching neither yields none.
 */
#include "convert/mappings.h"

#include <string>

namespace vantorel {

std::optional<ServiceTier> service_tier_into_open_responses(
    std::string_view name, std::span<const ServiceTierName> renamed, std::string_view what,
    WarningContext& warnings, std::string_view field) {
  for (const ServiceTierName& own : renamed)
    if (own.name == name) return own.tier;
  if (std::optional<ServiceTier> tier = setting_from_name<ServiceTier>(name)) return tier;
  warnings.warn(field, WarningAction::Dropped,
                "unknown " + std::string(what) + " '" + std::string(name) + "'");
  return std::nullopt;
}

}  // namespace vantorel

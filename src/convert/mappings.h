// Settings that two dialects both name: one maps onto the other by its name, as
// do the service tiers, where a dialect may call some by names of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "convert/warning.h"
#include "de/describe.h"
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
  return *setting_from_name<To>(setting_name(from));
}

// A function tool's strict in the hub, from a dialect whose tool is loose unless
// it says otherwise: a hub tool without strict is strict, so loose is said.
inline bool open_responses_strict_from_loose_default(std::optional<bool> strict) {
  return strict.value_or(false);
}

// A dialect's own name for a tier of the hub.
struct ServiceTierName {
  std::string_view name;
  ServiceTier tier;
};

// A dialect's service tier as the hub's, by its name: the tier the dialect's
// `renamed` gives it, else the hub's tier of that name. Any other name is dropped
// with {field, Dropped, "unknown <what> '<name>'"}.
std::optional<ServiceTier> service_tier_into_open_responses(
    std::string_view name, std::span<const ServiceTierName> renamed, std::string_view what,
    WarningContext& warnings, std::string_view field);

}  // namespace vantorel

// Settings that two dialects both name: one maps onto the other by its name.
#pragma once

#include <cstddef>
#include <string_view>

#include "de/describe.h"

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

}  // namespace vantorel

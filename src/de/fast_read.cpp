/*
 * Checks whether any object in a parsed tree, at any depth, holds a key twice; the fast read's
 * buffer counts that as a miss.
 */
#include "de/fast_read.h"

#include <algorithm>

namespace vantorel {

bool repeats_a_key(const JsonValue& v) {
  if (v.is_array()) {
    for (const JsonValue& e : v.as_array())
      if (repeats_a_key(e)) return true;
  } else if (v.is_object()) {
    std::vector<std::string_view> keys;
    keys.reserve(v.as_object().size());
    for (const auto& [key, value] : v.as_object()) {
      if (repeats_a_key(value)) return true;
      keys.push_back(key);
    }
    // Sorting brings equal keys together, so one adjacent pair is enough: a, b, a sorts to a, a,
    // b.
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
  }
  return false;
}

}  // namespace vantorel

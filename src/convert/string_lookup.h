// Hash containers keyed by std::string that are looked up by a std::string_view,
// without building a string per lookup.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vantorel {

struct StringLookupHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using StringLookupMap = std::unordered_map<std::string, Value, StringLookupHash, std::equal_to<>>;
using StringLookupSet = std::unordered_set<std::string, StringLookupHash, std::equal_to<>>;

}  // namespace vantorel

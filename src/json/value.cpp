#include "json/value.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace vantorel {

double JsonValue::number_as_double() const {
  switch (kind()) {
    case Kind::U64:
      return static_cast<double>(as_u64());
    case Kind::I64:
      return static_cast<double>(as_i64());
    default:
      return as_f64();
  }
}

namespace {
// Lookup is a binary search, so it is only sound on a value's own objects (unique
// keys in ascending order), never on buffered content (input order, repeated keys).
template <class Obj>
bool keys_ascending(const Obj& members) {
  for (size_t i = 1; i < members.size(); ++i)
    if (!key_less(members[i - 1].first, members[i].first)) return false;
  return true;
}

template <class Obj>
auto find_member(Obj& members, std::string_view key) -> decltype(&members.front().second) {
  assert(keys_ascending(members));
  auto it =
      std::lower_bound(members.begin(), members.end(), key,
                       [](const auto& m, std::string_view k) { return key_less(m.first, k); });
  if (it == members.end() || it->first != key) return nullptr;
  return &it->second;
}
}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  return find_member(as_object(), key);
}

JsonValue* JsonValue::find(std::string_view key) {
  if (!is_object()) return nullptr;
  return find_member(as_object(), key);
}

void sort_object_members(JsonObject& members) {
  auto less = [](const JsonMember& a, const JsonMember& b) { return key_less(a.first, b.first); };
  // Most objects arrive already in order, or are small: no allocation for those.
  bool sorted_unique = true;
  for (size_t i = 1; i < members.size(); ++i)
    if (!key_less(members[i - 1].first, members[i].first)) {
      sorted_unique = false;
      break;
    }
  if (sorted_unique) return;
  const size_t n = members.size();
  if (n <= 16) {
    // A member is costly to move, so positions are sorted instead, by a stable
    // insertion sort: among repeated keys the last one read stays last.
    // order[k] is the position of the member that belongs at k.
    std::array<uint8_t, 16> order;
    for (size_t i = 0; i < n; ++i) {
      size_t j = i;
      while (j > 0 && key_less(members[i].first, members[order[j - 1]].first)) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = static_cast<uint8_t>(i);
    }
    // Then the members follow the cycles of that permutation: each moves once,
    // plus one held aside per cycle.
    for (size_t start = 0; start < n; ++start) {
      if (order[start] == start) continue;
      JsonMember held = std::move(members[start]);
      size_t k = start;
      while (order[k] != start) {
        size_t from = order[k];
        members[k] = std::move(members[from]);
        order[k] = static_cast<uint8_t>(k);
        k = from;
      }
      members[k] = std::move(held);
      order[k] = static_cast<uint8_t>(k);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), less);
  }
  auto out = members.begin();
  for (auto it = members.begin(); it != members.end(); ++it) {
    auto next = it + 1;
    if (next != members.end() && next->first == it->first) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  members.erase(out, members.end());
}

JsonValue JsonObjectBuilder::build() && {
  sort_object_members(members_);
  return JsonValue(std::move(members_));
}

}  // namespace vantorel

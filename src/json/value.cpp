#include "json/value.h"

#include <algorithm>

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
template <class Obj>
auto find_member(Obj& members, std::string_view key) -> decltype(&members.front().second) {
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const auto& m, std::string_view k) { return m.first < k; });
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
  auto less = [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; };
  // Most objects arrive already in order, or are small: no allocation for those.
  bool sorted_unique = true;
  for (size_t i = 1; i < members.size(); ++i)
    if (!(members[i - 1].first < members[i].first)) {
      sorted_unique = false;
      break;
    }
  if (sorted_unique) return;
  if (members.size() <= 16) {
    // Insertion sort is stable: among repeated keys the last one read stays last.
    for (size_t i = 1; i < members.size(); ++i) {
      JsonMember m = std::move(members[i]);
      size_t j = i;
      while (j > 0 && less(m, members[j - 1])) {
        members[j] = std::move(members[j - 1]);
        --j;
      }
      members[j] = std::move(m);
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

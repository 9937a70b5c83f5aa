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
  // Stable, so that among repeated keys the last one read stays last.
  std::stable_sort(members.begin(), members.end(),
                   [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; });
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

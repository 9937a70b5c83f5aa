// The generic writer: builds a JsonValue from the same descriptions that drive
// reading. Record keys are emitted already in byte order (computed once per
// type), so no object needs sorting.
#pragma once

#include <string>
#include <variant>

#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

template <class T>
JsonValue to_json_value(const T& v);

// Whether a field is left out of the written object.
template <class F, class M>
bool field_omitted(const F& f, const M& m) {
  if (f.write == Write::Never) return true;
  if constexpr (is_optional<M>::value) {
    if (!m) return f.write != Write::Null;
    return false;
  } else {
    if (f.write == Write::OmitEmpty) {
      if constexpr (requires { m.empty(); }) return m.empty();
    }
    return false;
  }
}

template <class T>
JsonObject record_members(const T& v) {
  static constexpr auto order = sorted_field_order<T>();
  JsonObject members;
  members.reserve(order.size() + 1);
  for (size_t k = 0; k < order.size(); ++k) {
    with_index<order.size()>(order[k], [&](auto I) {
      const auto& f = std::get<I>(T::fields);
      const auto& m = v.*(f.member);
      if (field_omitted(f, m)) return;
      members.emplace_back(std::string(f.name), to_json_value(m));
    });
  }
  return members;
}

// Adds the tag key of an internally tagged union in its sorted place.
inline void insert_sorted(JsonObject& members, std::string key, JsonValue value) {
  auto it = members.begin();
  while (it != members.end() && it->first < key) ++it;
  members.insert(it, JsonMember(std::move(key), std::move(value)));
}

template <class T>
JsonValue to_json_value(const T& v) {
  if constexpr (requires { T::write_hook(v); }) {
    return T::write_hook(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return JsonValue(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return JsonValue(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return JsonValue(v);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    return JsonValue(static_cast<uint64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return JsonValue(static_cast<int64_t>(v));
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return v;
  } else if constexpr (std::is_same_v<T, StringMap>) {
    JsonObject members;
    members.reserve(v.size());
    for (const auto& [k, s] : v) members.emplace_back(k, JsonValue(s));
    return JsonValue(std::move(members));
  } else if constexpr (is_optional<T>::value) {
    return v ? to_json_value(*v) : JsonValue();
  } else if constexpr (is_vector<T>::value) {
    JsonArray arr;
    arr.reserve(v.size());
    for (const auto& e : v) arr.push_back(to_json_value(e));
    return JsonValue(std::move(arr));
  } else if constexpr (SettingType<T>) {
    return JsonValue(std::string(Setting<T>::names[static_cast<size_t>(v)]));
  } else if constexpr (RecordType<T>) {
    return JsonValue(record_members(v));
  } else if constexpr (TaggedType<T>) {
    return std::visit(
        [&](const auto& alt) -> JsonValue {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (requires { Alt::write_hook(alt); }) {
            return Alt::write_hook(alt);
          } else {
            JsonObject members = record_members(alt);
            insert_sorted(members, std::string(tag_key<T>()), JsonValue(std::string(T::tags[v.value.index()])));
            return JsonValue(std::move(members));
          }
        },
        v.value);
  } else if constexpr (UntaggedType<T>) {
    return std::visit([](const auto& alt) { return to_json_value(alt); }, v.value);
  } else {
    static_assert(sizeof(T) == 0, "no description for this type");
  }
}

}  // namespace vantorel

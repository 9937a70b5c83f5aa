// The generic writer: builds a JsonValue from the same descriptions that drive
// reading. Record keys are emitted already in byte order (computed once per
// type), so no object needs sorting.
#pragma once

#include <string>
#include <variant>

#include "de/describe.h"
#include "json/value.h"

namespace vantorel {

// Writes a value; given an rvalue, strings and opaque values are moved out of it.
template <class T>
JsonValue to_json_value(T&& v);

// The member `m` of `v`, as an rvalue when `v` is one.
template <class T, class C, class M>
decltype(auto) member_of(T&& v, M C::*m) {
  if constexpr (std::is_lvalue_reference_v<T>)
    return static_cast<const M&>(v.*m);
  else
    return static_cast<M&&>(v.*m);
}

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
JsonObject record_members(T&& v) {
  using U = std::remove_cvref_t<T>;
  static constexpr auto order = sorted_field_order<U>();
  JsonObject members;
  members.reserve(order.size() + 1);
  for (size_t k = 0; k < order.size(); ++k) {
    with_index<order.size()>(order[k], [&](auto I) {
      const auto& f = std::get<I>(U::fields);
      if (field_omitted(f, v.*(f.member))) return;
      members.emplace_back(std::string(f.name), to_json_value(member_of(std::forward<T>(v), f.member)));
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
JsonValue to_json_value(T&& v) {
  using U = std::remove_cvref_t<T>;
  constexpr bool kMove = !std::is_lvalue_reference_v<T>;
  if constexpr (requires { U::write_hook(v); }) {
    return U::write_hook(v);
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, JsonValue>) {
    if constexpr (kMove)
      return JsonValue(std::move(v));
    else
      return JsonValue(v);
  } else if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, double>) {
    return JsonValue(v);
  } else if constexpr (std::is_integral_v<U> && std::is_unsigned_v<U>) {
    return JsonValue(static_cast<uint64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    return JsonValue(static_cast<int64_t>(v));
  } else if constexpr (std::is_same_v<U, StringMap>) {
    JsonObject members;
    members.reserve(v.size());
    for (auto& [k, s] : v) {
      if constexpr (kMove)
        members.emplace_back(k, JsonValue(std::move(s)));
      else
        members.emplace_back(k, JsonValue(s));
    }
    return JsonValue(std::move(members));
  } else if constexpr (is_optional<U>::value) {
    if (!v) return JsonValue();
    if constexpr (kMove)
      return to_json_value(std::move(*v));
    else
      return to_json_value(*v);
  } else if constexpr (is_vector<U>::value) {
    JsonArray arr;
    arr.reserve(v.size());
    for (auto& e : v) {
      if constexpr (kMove)
        arr.push_back(to_json_value(std::move(e)));
      else
        arr.push_back(to_json_value(e));
    }
    return JsonValue(std::move(arr));
  } else if constexpr (SettingType<U>) {
    return JsonValue(std::string(Setting<U>::names[static_cast<size_t>(v)]));
  } else if constexpr (RecordType<U>) {
    return JsonValue(record_members(std::forward<T>(v)));
  } else if constexpr (TaggedType<U>) {
    size_t index = v.value.index();
    return std::visit(
        [&](auto&& alt) -> JsonValue {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (requires { Alt::write_hook(alt); }) {
            return Alt::write_hook(alt);
          } else {
            JsonObject members = record_members(std::forward<decltype(alt)>(alt));
            insert_sorted(members, std::string(tag_key<U>()), JsonValue(std::string(U::tags[index])));
            return JsonValue(std::move(members));
          }
        },
        std::forward<T>(v).value);
  } else if constexpr (UntaggedType<U>) {
    return std::visit([](auto&& alt) { return to_json_value(std::forward<decltype(alt)>(alt)); },
                      std::forward<T>(v).value);
  } else {
    static_assert(sizeof(U) == 0, "no description for this type");
  }
}

}  // namespace vantorel

// The generic writer: builds a JsonValue from the same descriptions that drive
// reading. Record keys are emitted already in byte order (computed once per
// type), so no object needs sorting.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <variant>

#include "de/describe.h"
#include "json/value.h"
#include "json/writer.h"

namespace vantorel {

// Writes a value; given an rvalue, strings and opaque values are moved out of it.
template <class T>
JsonValue to_json_value(T&& v);

// Appends the JSON text of a value: the same text as write_json(to_json_value(v)),
// without building the tree in between.
template <class T>
void write_json_text(const T& v, std::string& out);

// The member `m` of `v`, as an rvalue when `v` is one.
template <class T, class C, class M>
decltype(auto) member_of(T&& v, M C::* m) {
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

// Where the tag entry of an internally tagged union goes among a record's fields
// in key order: before the first field whose name sorts after the tag.
template <class U>
constexpr size_t tag_slot(std::string_view tag) {
  constexpr auto order = sorted_field_order<U>();
  constexpr auto names = field_names<U>();
  for (size_t k = 0; k < order.size(); ++k)
    if (tag < names[order[k]]) return k;
  return order.size();
}

// The members of a record in key order; with `tag`, the tag key of an internally
// tagged union goes in its sorted place too. The key order is fixed per type, so
// the fields are expanded at compile time and nothing is moved after insertion.
template <class T>
JsonObject record_members(T&& v, std::string_view tag = {}, JsonValue tag_value = {}) {
  using U = std::remove_cvref_t<T>;
  static constexpr auto order = sorted_field_order<U>();
  JsonObject members;
  members.reserve(order.size() + 1);
  auto add_tag = [&] { members.emplace_back(std::string(tag), std::move(tag_value)); };
  const size_t slot = tag.empty() ? order.size() + 1 : tag_slot<U>(tag);
  [&]<size_t... K>(std::index_sequence<K...>) {
    [[maybe_unused]] auto add_field = [&](auto I, size_t k) {
      if (k == slot) add_tag();
      const auto& f = std::get<I>(U::fields);
      if (field_omitted(f, v.*(f.member))) return;
      members.emplace_back(std::string(f.name),
                           to_json_value(member_of(std::forward<T>(v), f.member)));
    };
    (add_field(std::integral_constant<size_t, order[K]>{}, K), ...);
  }(std::make_index_sequence<order.size()>{});
  if (slot == order.size()) add_tag();
  return members;
}

// Adds the tag key of an internally tagged union in its sorted place.
inline void insert_sorted(JsonObject& members, std::string key, JsonValue value) {
  auto it = members.begin();
  while (it != members.end() && key_less(it->first, key)) ++it;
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
  } else if constexpr (is_string_keyed_map<U>::value) {
    JsonObject members;
    members.reserve(v.size());
    for (auto& [k, e] : v) {
      if constexpr (kMove)
        members.emplace_back(k, to_json_value(std::move(e)));
      else
        members.emplace_back(k, to_json_value(e));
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
            return JsonValue(record_members(std::forward<decltype(alt)>(alt), tag_key<U>(),
                                            JsonValue(std::string(U::tags[index]))));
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

// Names known when compiling: a record's field names and a union's tag key.
template <class U, size_t I>
struct FieldName {
  static constexpr std::string_view value = std::get<I>(U::fields).name;
};
template <class T>
struct TagKeyName {
  static constexpr std::string_view value = tag_key<T>();
};

// The text `,"name":` of such a name, built once; names never need escapes.
template <class Name>
inline constexpr auto key_text = [] {
  constexpr std::string_view name = Name::value;
  static_assert(std::none_of(name.begin(), name.end(),
                             [](char c) { return c == '"' || c == '\\' || (c >= 0 && c < 0x20); }),
                "a key written from its description needs no escapes");
  std::array<char, name.size() + 4> text{};
  text[0] = ',';
  text[1] = '"';
  for (size_t i = 0; i < name.size(); ++i) text[i + 2] = name[i];
  text[name.size() + 2] = '"';
  text[name.size() + 3] = ':';
  return text;
}();

// Appends the key, with the separating comma unless it is the object's first.
template <class Name>
void write_key_text(std::string& out, bool& first) {
  const auto& text = key_text<Name>;
  if (first)
    out.append(text.data() + 1, text.size() - 1);
  else
    out.append(text.data(), text.size());
  first = false;
}

// The object text of a record; `Union` names the internally tagged union whose
// tag entry (with `tag_value`) goes in its sorted place, void for none.
template <class Union = void, class U>
void write_record_text(const U& v, std::string& out, std::string_view tag_value = {}) {
  static constexpr auto order = sorted_field_order<U>();
  constexpr bool tagged = !std::is_void_v<Union>;
  constexpr size_t slot = [] {
    if constexpr (tagged)
      return tag_slot<U>(tag_key<Union>());
    else
      return order.size() + 1;
  }();
  bool first = true;
  auto write_tag = [&] {
    if constexpr (tagged) {
      write_key_text<TagKeyName<Union>>(out, first);
      write_json_string(tag_value, out);
    }
  };
  out += '{';
  [&]<size_t... K>(std::index_sequence<K...>) {
    [[maybe_unused]] auto field = [&](auto I, auto k) {
      if constexpr (decltype(k)::value == slot) write_tag();
      const auto& f = std::get<I>(U::fields);
      if (field_omitted(f, v.*(f.member))) return;
      write_key_text<FieldName<U, I>>(out, first);
      write_json_text(v.*(f.member), out);
    };
    (field(std::integral_constant<size_t, order[K]>{}, std::integral_constant<size_t, K>{}), ...);
  }(std::make_index_sequence<order.size()>{});
  if constexpr (slot == order.size()) write_tag();
  out += '}';
}

template <class T>
void write_json_text(const T& v, std::string& out) {
  if constexpr (requires { T::write_hook(v); }) {
    write_json(T::write_hook(v), out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    write_json_string(v, out);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    write_json(v, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, double>) {
    write_double(v, out);
  } else if constexpr (std::is_integral_v<T>) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
  } else if constexpr (is_string_keyed_map<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v) {
      if (!first) out += ',';
      first = false;
      write_json_string(k, out);
      out += ':';
      write_json_text(e, out);
    }
    out += '}';
  } else if constexpr (is_optional<T>::value) {
    if (v)
      write_json_text(*v, out);
    else
      out += "null";
  } else if constexpr (is_vector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      write_json_text(e, out);
    }
    out += ']';
  } else if constexpr (SettingType<T>) {
    write_json_string(Setting<T>::names[static_cast<size_t>(v)], out);
  } else if constexpr (RecordType<T>) {
    write_record_text(v, out);
  } else if constexpr (TaggedType<T>) {
    const size_t index = v.value.index();
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (requires { Alt::write_hook(alt); })
            write_json(Alt::write_hook(alt), out);
          else
            write_record_text<T>(alt, out, T::tags[index]);
        },
        v.value);
  } else if constexpr (UntaggedType<T>) {
    std::visit([&](const auto& alt) { write_json_text(alt, out); }, v.value);
  } else {
    static_assert(sizeof(T) == 0, "no description for this type");
  }
}

}  // namespace vantorel

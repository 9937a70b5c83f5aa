// Type descriptions: each record, union and string-valued setting is described
// once, as data next to its struct. One engine (de/read.h, de/write.h) reads and
// writes every description.
//
//   struct Usage {
//     uint64_t input_tokens = 0;
//     std::optional<InputTokensDetails> input_tokens_details;
//     static constexpr std::string_view expecting = "struct Usage";
//     static constexpr auto fields = std::make_tuple(
//         req("input_tokens", &Usage::input_tokens),
//         opt("input_tokens_details", &Usage::input_tokens_details));
//   };
//
// Records: `expecting` + `fields`. Struct variants name themselves
// "struct variant Union::Name". A record with an empty `fields` tuple is a
// variant without keys.
// Settings: specialise Setting<E> with `names` (declared order = enum order).
// A field may be `lenient(...)`: a value that does not read counts as absent.
// A defaulted field may be `null_as_default(...)`: null keeps the default.
// A record may name a `catch_all` JsonObject member that keeps its undeclared
// keys (ascending) and writes them back among its own.
// Tagged unions: `std::variant<...> value`, `expecting`, `tags` (one per
// variant, the written names). Optional parts of their description:
//   has_fallback   the last alternative takes every other tag; written back
//                  as {"type":"Unknown"}
//   tag_families   TagFamily entries: every tag with a prefix selects a variant
//   read_aliases   TagAlias entries: further names accepted on reading only
//   default_tag    the variant of an object without a tag
//   read_as_value  the entry is read whole into a JsonValue first (keys
//                  sorted, a repeated key keeps its last value, nothing inside
//                  is tracked)
//   lenient_tag    (with read_as_value) anything but an object holding a
//                  string tag counts as a missing tag
// A variant may keep the tag it was read with in a `tag_member` string; it is
// written back instead of its declared name.
// Untagged unions: `std::variant<...> value` and `untagged_name`; alternatives
// are tried in declared order.
// A type whose rule departs from these supplies `read_hook` / `write_hook`.
// Records alike but for their error name take it as a `FixedName` argument.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/value.h"

namespace vantorel {

enum class Presence : uint8_t { Required, Optional, Defaulted };

// How a key is written. Optional keys: Omit / Null when none. Required and
// defaulted keys: Always, or OmitEmpty (a list or string left out when empty).
enum class Write : uint8_t { Always, Omit, Null, OmitEmpty, Never };

template <class C, class M>
struct Field {
  using Class = C;
  using Member = M;
  std::string_view name;
  M C::* member;
  Presence presence;
  Write write;
  bool lenient = false;
  bool null_default = false;
};

// A value of the wrong kind (or any value that does not read) counts as absent.
template <class C, class M>
constexpr Field<C, M> lenient(Field<C, M> f) {
  f.lenient = true;
  return f;
}

template <class C, class M>
constexpr Field<C, M> req(std::string_view name, M C::* m, Write w = Write::Always) {
  return {name, m, Presence::Required, w};
}
template <class C, class M>
constexpr Field<C, std::optional<M>> opt(std::string_view name, std::optional<M> C::* m,
                                         Write w = Write::Omit) {
  return {name, m, Presence::Optional, w};
}
// The member's initial value in the struct is the default.
template <class C, class M>
constexpr Field<C, M> dflt(std::string_view name, M C::* m, Write w = Write::Always) {
  return {name, m, Presence::Defaulted, w};
}

// A defaulted field that also takes its default from null.
template <class C, class M>
constexpr Field<C, M> null_as_default(Field<C, M> f) {
  f.null_default = true;
  return f;
}

// Maps from string keys: a JSON object whose every value has the map's value
// kind; a repeated key keeps its last value.
using StringMap = std::map<std::string, std::string>;

template <class T>
struct is_string_keyed_map : std::false_type {};
template <class V>
struct is_string_keyed_map<std::map<std::string, V>> : std::true_type {};

template <class E>
struct Setting;  // static constexpr std::array<std::string_view, N> names

template <class T>
concept SettingType = requires { Setting<T>::names; };

// Buffered content read by value accepts {"name":{}} as well as {"name":null},
// unless the setting says otherwise.
template <class T>
constexpr bool setting_accepts_empty_object() {
  if constexpr (requires { Setting<T>::accepts_empty_object; })
    return Setting<T>::accepts_empty_object;
  else
    return true;
}

// The written name of a setting value, and the value of a name.
template <SettingType E>
constexpr std::string_view setting_name(E e) {
  return Setting<E>::names[static_cast<size_t>(e)];
}
template <SettingType E>
constexpr std::optional<E> setting_from_name(std::string_view name) {
  const auto& names = Setting<E>::names;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

#define VANTOREL_SETTING(Type, ...)                                               \
  template <>                                                                     \
  struct Setting<Type> {                                                          \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
  }

template <class T>
concept RecordType = requires {
  T::fields;
  T::expecting;
};

template <class T>
concept TaggedType = requires {
  T::tags;
  T::expecting;
  typename std::variant_size<decltype(T::value)>::type;
};

template <class T>
concept UntaggedType = requires {
  T::untagged_name;
  typename std::variant_size<decltype(std::declval<T>().value)>::type;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// The key that carries a tagged union's tag: "type" unless the union names another.
template <class T>
constexpr std::string_view tag_key() {
  if constexpr (requires { T::tag_key; })
    return T::tag_key;
  else
    return "type";
}

template <class T>
constexpr bool tagged_has_fallback() {
  if constexpr (requires { T::has_fallback; })
    return T::has_fallback;
  else
    return false;
}

// Every tag starting with `prefix` selects `variant`; the unknown-variant error
// lists the family as `listed_as` in place of the variant's name (not at all
// when empty).
struct TagFamily {
  size_t variant;
  std::string_view prefix;
  std::string_view listed_as;
};

// A further name of a tag, accepted on reading only.
struct TagAlias {
  std::string_view alias;
  std::string_view tag;
};

template <class T>
constexpr bool read_as_value() {
  if constexpr (requires { T::read_as_value; })
    return T::read_as_value;
  else
    return false;
}

// Field names of a record, and their order when sorted by bytes (for writing).
template <class T>
constexpr size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(T::fields)>>;
}

template <class T>
constexpr auto field_names() {
  return std::apply(
      [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
      T::fields);
}

template <class T>
constexpr auto sorted_field_order() {
  constexpr auto names = field_names<T>();
  std::array<size_t, names.size()> order{};
  for (size_t i = 0; i < names.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
  return order;
}

// Calls f(std::integral_constant<size_t, I>) for the runtime index i.
template <size_t N, class F>
inline void with_index(size_t i, F&& f) {
  if constexpr (N > 0) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (void)((i == I ? (f(std::integral_constant<size_t, I>{}), true) : false) || ...);
    }(std::make_index_sequence<N>{});
  }
}

// A text known when compiling, usable as a template argument: one description
// then serves several variants that differ only in the name their errors give.
template <size_t N>
struct FixedName {
  char text[N]{};
  constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <class... T>
struct overloaded : T... {
  using T::operator()...;
};
// GCC deduces aggregates without it; clang 14 does not.
template <class... T>
overloaded(T...) -> overloaded<T...>;

}  // namespace vantorel

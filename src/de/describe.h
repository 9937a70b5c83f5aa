// Type descriptions: each record, union and string-valued setting is described
// once, as data next to its struct. One engine (de/readers.h, de/write.h) reads and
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
// Settings: VANTOREL_SETTING(E, "name", ...) (declared order = enum order), or
// VANTOREL_SETTING_NULL_ONLY where the one-key form {"name":...} must hold null
// on every route. SettingOrText<E, Name> also keeps any other text.
// A field may be `lenient(...)`: a value that does not read counts as absent.
// A member may be Checked<T>: read leniently, it also keeps what it was given, so
// that a converter can report a value that did not read.
// A defaulted field may be `null_as_default(...)`: null keeps the default.
// An optional field may be `null_as_value(...)`: null is a value, not absence.
// A record may name a `catch_all` JsonObject member that keeps its undeclared
// keys (ascending) and writes them back among its own, and may say
// `object_form_only` (no array form), and may name a `written_type`: a "type"
// entry it writes in its sorted place but does not read (on reading, "type" is
// an undeclared key).
// field_name<&T::member> is the name the description gives a member, and
// tag_of<Union, Variant> the tag it gives a variant.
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
// are tried in declared order, each where the engine's may_accept lets it. A
// record alternative may say `told_by_required_keys`: an object without one of
// its required keys passes it by untried. The whole value then tells, so a union
// that comes to it is read from a buffer on every route.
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
  M C::*member;
  Presence presence;
  Write write;
  bool lenient = false;
  bool null_default = false;
  bool null_value = false;
};

// A value of the wrong kind (or any value that does not read) counts as absent.
template <class C, class M>
constexpr Field<C, M> lenient(Field<C, M> f) {
  f.lenient = true;
  return f;
}

template <class C, class M>
constexpr Field<C, M> req(std::string_view name, M C::*m, Write w = Write::Always) {
  return {name, m, Presence::Required, w};
}
template <class C, class M>
constexpr Field<C, std::optional<M>> opt(std::string_view name, std::optional<M> C::*m,
                                         Write w = Write::Omit) {
  return {name, m, Presence::Optional, w};
}
// The member's initial value in the struct is the default.
template <class C, class M>
constexpr Field<C, M> dflt(std::string_view name, M C::*m, Write w = Write::Always) {
  return {name, m, Presence::Defaulted, w};
}

// A defaulted field that also takes its default from null.
template <class C, class M>
constexpr Field<C, M> null_as_default(Field<C, M> f) {
  f.null_default = true;
  return f;
}

// An optional field whose null is kept as a value: given as null, it is there.
template <class C, class M>
constexpr Field<C, M> null_as_value(Field<C, M> f) {
  f.null_value = true;
  return f;
}

// Maps from string keys: a JSON object whose every value has the map's value
// kind; a repeated key keeps its last value.
using StringMap = std::map<std::string, std::string>;

template <class T>
struct is_string_keyed_map : std::false_type {};
template <class V>
struct is_string_keyed_map<std::map<std::string, V>> : std::true_type {};

// A setting's description: `names` (std::array<std::string_view, N>) and
// `accepts_empty_object`. Buffered content read by value takes {"name":{}} as
// well as {"name":null} where it is true.
template <class E>
struct Setting;

template <class T>
concept SettingType = requires {
  Setting<T>::names;
};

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

#define VANTOREL_SETTING_DESCRIPTION(Type, empty_object, ...)                     \
  template <>                                                                     \
  struct Setting<Type> {                                                          \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    static constexpr bool accepts_empty_object = empty_object;                    \
  }
#define VANTOREL_SETTING(Type, ...) VANTOREL_SETTING_DESCRIPTION(Type, true, __VA_ARGS__)
#define VANTOREL_SETTING_NULL_ONLY(Type, ...) VANTOREL_SETTING_DESCRIPTION(Type, false, __VA_ARGS__)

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
    }
    (std::make_index_sequence<N>{});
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

// A setting that keeps any other text: a declared name reads as E, any other
// string as written; each is written back as it was read. `Name` is the name its
// errors give.
template <SettingType E, FixedName Name>
struct SettingOrText {
  std::variant<E, std::string> value;
  static constexpr std::string_view untagged_name = Name.view();

  // A text typed as reading it would type it.
  static SettingOrText of(std::string text) {
    if (std::optional<E> known = setting_from_name<E>(text)) return {*known};
    return {std::move(text)};
  }
  const E* known() const { return std::get_if<E>(&value); }
  // The text, where it names no declared value.
  const std::string* other() const { return std::get_if<std::string>(&value); }
  // The name as it is written: a declared value's, or the other text.
  std::string_view text() const {
    if (const E* name = known()) return setting_name(*name);
    return *other();
  }
};

// A value read leniently that also reports: read whole as an opaque value first
// (keys sorted, a repeated key keeps its last value, nothing inside tracked),
// which is kept in `given` and written back; `value` is that value read as T,
// none where it does not read. Reading it never fails but where the JSON does.
// A value built to be written needs only `given`.
template <class T>
struct Checked {
  JsonValue given;
  std::optional<T> value = std::nullopt;
};

template <class T>
struct is_checked : std::false_type {};
template <class T>
struct is_checked<Checked<T>> : std::true_type {};

template <class T>
constexpr bool object_form_only() {
  if constexpr (requires { T::object_form_only; })
    return T::object_form_only;
  else
    return false;
}

template <class T>
constexpr bool told_by_required_keys() {
  if constexpr (requires { T::told_by_required_keys; })
    return T::told_by_required_keys;
  else
    return false;
}

template <class C, class M>
C class_of_member(M C::*);

// The name a record's description gives the member `Member` (a member pointer).
template <auto Member>
inline constexpr std::string_view field_name = [] {
  using C = decltype(class_of_member(Member));
  std::string_view name;
  std::apply(
      [&](const auto&... f) {
        auto match = [&](const auto& field) {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.member)>,
                                       decltype(Member)>)
            if (field.member == Member) name = field.name;
        };
        (match(f), ...);
      },
      C::fields);
  if (name.empty()) throw "the member is not in its record's description";
  return name;
}();

// The tag a tagged union's description gives its variant `Alt`.
template <TaggedType U, class Alt>
inline constexpr std::string_view tag_of = [] {
  return []<class... V>(std::variant<V...>*) {
    constexpr std::array<bool, sizeof...(V)> same{std::is_same_v<Alt, V>...};
    size_t i = 0;
    while (i < same.size() && !same[i]) ++i;
    if (i == same.size()) throw "the type is not a variant of the union";
    return U::tags[i];
  }(static_cast<decltype(U::value)*>(nullptr));
}();

template <class... T>
struct overloaded : T... {
  using T::operator()...;
};
// GCC deduces aggregates without it; clang 14 does not.
template <class... T>
overloaded(T...) -> overloaded<T...>;

}  // namespace vantorel

// What every source of the typed engine shares: routes, the number rules, name
// lookup and how a tagged union resolves its tag.
#pragma once

#include <concepts>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "de/describe.h"
#include "json/error.h"
#include "json/text_reader.h"
#include "json/value.h"

namespace vantorel {

// The route of a JsonValue-backed source. `Content` is buffered content read by
// value (strings are moved out), `ContentRef` the same read by reference while
// an untagged union tries its alternatives, `Value` a JsonValue the caller built.
enum class Route : uint8_t { Value, Content, ContentRef };

Unexpected unexpected_of(const JsonValue& v);

template <class T, class S>
void read(S& src, T& out);

// ---------------------------------------------------------------------------
// Numbers: the kinds' range rules, shared by every route.

template <class T>
constexpr std::string_view int_expecting() {
  if constexpr (std::is_same_v<T, uint64_t>) return "u64";
  if constexpr (std::is_same_v<T, uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, uint16_t>) return "u16";
  if constexpr (std::is_same_v<T, uint8_t>) return "u8";
  if constexpr (std::is_same_v<T, int64_t>) return "i64";
  if constexpr (std::is_same_v<T, int32_t>) return "i32";
}

template <class T>
T int_from_number(const ParsedNumber& n) {
  constexpr auto expecting = int_expecting<T>();
  switch (n.kind) {
    case ParsedNumber::Kind::U64:
      if (n.u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        errors::invalid_value(Unexpected::unsigned_int(n.u), expecting);
      return static_cast<T>(n.u);
    case ParsedNumber::Kind::I64:
      if constexpr (std::is_unsigned_v<T>) {
        errors::invalid_value(Unexpected::signed_int(n.i), expecting);
      } else {
        if (n.i < static_cast<int64_t>(std::numeric_limits<T>::min()))
          errors::invalid_value(Unexpected::signed_int(n.i), expecting);
        return static_cast<T>(n.i);
      }
    case ParsedNumber::Kind::F64:
      break;
  }
  errors::invalid_type(Unexpected::floating(n.d), expecting);
}

inline double double_from_number(const ParsedNumber& n) {
  switch (n.kind) {
    case ParsedNumber::Kind::U64:
      return static_cast<double>(n.u);
    case ParsedNumber::Kind::I64:
      return static_cast<double>(n.i);
    default:
      return n.d;
  }
}

inline bool number_of(const JsonValue& v, ParsedNumber& n) {
  switch (v.kind()) {
    case JsonValue::Kind::U64:
      n.kind = ParsedNumber::Kind::U64;
      n.u = v.as_u64();
      return true;
    case JsonValue::Kind::I64:
      n.kind = ParsedNumber::Kind::I64;
      n.i = v.as_i64();
      return true;
    case JsonValue::Kind::F64:
      n.kind = ParsedNumber::Kind::F64;
      n.d = v.as_f64();
      return true;
    default:
      return false;
  }
}

// A tag or setting name looked up in a declared list.
constexpr size_t find_name(std::span<const std::string_view> names, std::string_view s) {
  if (std::is_constant_evaluated()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) return i;
    return names.size();
  }
  // Length and first byte rule out almost every candidate before a full compare.
  if (s.empty()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].empty()) return i;
    return names.size();
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].size() == s.size() && names[i][0] == s[0] &&
        std::memcmp(names[i].data(), s.data(), s.size()) == 0)
      return i;
  return names.size();
}

// How an internally tagged union resolves its tag.
struct TagSpec {
  std::span<const std::string_view> tags;  // named variants, in declared order
  std::span<const TagFamily> families;
  std::span<const TagAlias> aliases;
  std::span<const std::string_view> listed;  // the names an unknown tag is told
  bool has_fallback;                         // index tags.size() takes every other tag
  size_t default_index;  // the variant of an object without a tag; tags.size() for none
  bool lenient;          // anything but a string tag in an object is a missing tag
  bool keeps_tag;        // some variant keeps the tag it was read with

  // The variant a tag names; tags.size() for any other tag.
  constexpr size_t resolve(std::string_view s) const {
    size_t i = find_name(tags, s);
    if (i < tags.size()) return i;
    for (const auto& a : aliases)
      if (a.alias == s) return find_name(tags, a.tag);
    for (const auto& f : families)
      if (s.starts_with(f.prefix)) return f.variant;
    return tags.size();
  }
  size_t from_string(std::string_view s) const {
    size_t i = resolve(s);
    if (i == tags.size() && !has_fallback) errors::unknown_variant(s, listed);
    return i;
  }
  // Positions count the written names only.
  size_t from_index(uint64_t n) const {
    if (n < tags.size()) return static_cast<size_t>(n);
    if (has_fallback) return tags.size();
    errors::invalid_value(Unexpected::unsigned_int(n),
                          "variant index 0 <= i < " + std::to_string(tags.size()));
  }
};

template <class T, class E>
constexpr std::span<const E> span_of(const T& array) {
  return std::span<const E>(array.data(), array.size());
}

template <class T>
constexpr auto tag_families_of() {
  if constexpr (requires { T::tag_families; })
    return span_of<decltype(T::tag_families), TagFamily>(T::tag_families);
  else
    return std::span<const TagFamily>();
}

template <class T>
constexpr auto tag_aliases_of() {
  if constexpr (requires { T::read_aliases; })
    return span_of<decltype(T::read_aliases), TagAlias>(T::read_aliases);
  else
    return std::span<const TagAlias>();
}

// The names an unknown tag is told: the declared ones, a family standing in for
// its variant's name (left out when the family has none); empty slots trail.
template <class T>
inline constexpr auto listed_tags = [] {
  std::array<std::string_view, T::tags.size()> out{};
  size_t n = 0;
  for (size_t i = 0; i < T::tags.size(); ++i) {
    std::string_view name = T::tags[i];
    for (const auto& f : tag_families_of<T>())
      if (f.variant == i) name = f.listed_as;
    if (!name.empty()) out[n++] = name;
  }
  return std::pair(out, n);
}();

template <class T>
constexpr bool variants_keep_tag() {
  return []<class... A>(std::variant<A...>*) {
    return (requires { A::tag_member; } || ...);
  }(static_cast<decltype(T::value)*>(nullptr));
}

template <class T>
constexpr TagSpec tag_spec() {
  size_t default_index = T::tags.size();
  if constexpr (requires { T::default_tag; }) default_index = find_name(T::tags, T::default_tag);
  bool lenient = false;
  if constexpr (requires { T::lenient_tag; }) lenient = T::lenient_tag;
  return TagSpec{
      span_of<decltype(T::tags), std::string_view>(T::tags),
      tag_families_of<T>(),
      tag_aliases_of<T>(),
      std::span<const std::string_view>(listed_tags<T>.first.data(), listed_tags<T>.second),
      tagged_has_fallback<T>(),
      default_index,
      lenient,
      variants_keep_tag<T>()};
}

// A union's tag and the entries (or elements) left after it, as buffered content.
struct TaggedParts {
  size_t index = 0;
  JsonValue rest;
  std::string tag;  // the tag as read, only where a variant keeps it
};

// What the readers ask of every source (the text, a JsonValue, buffered content,
// the fast read): scalars, opaque and buffered values, and settings by their
// declared names. Records, lists, maps and options are read through the source's
// callbacks (`read_record`, `read_list`, `read_map`, `some`), which the readers
// instantiate with their own visitors.
template <class S>
concept Source = requires(S& src, std::string& text, JsonValue& value,
                          std::span<const std::string_view> names) {
  { src.take_null() } -> std::same_as<bool>;
  src.read_string(text);
  { src.read_bool() } -> std::same_as<bool>;
  { src.read_f64() } -> std::same_as<double>;
  { src.template read_int<uint64_t>() } -> std::same_as<uint64_t>;
  src.read_opaque(value);
  src.buffer(value);
  { src.read_setting(names, true) } -> std::same_as<size_t>;
};

// A source on an exact route also splits a tagged union's entry into its tag and
// the rest; the fast read reads unions its own way instead (`read_union`).
template <class S>
concept ExactSource = Source<S> && requires(S& src, std::string_view name, const TagSpec& spec) {
  { src.read_tagged(name, name, spec) } -> std::same_as<TaggedParts>;
};

}  // namespace vantorel

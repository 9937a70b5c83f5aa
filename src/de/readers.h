// The typed reading engine: one set of readers for records, settings, unions,
// lists and scalars, written once against the small source interface. Every
// route difference lives in a source (de/text_source.h, de/content_source.h); a
// source may read unions its own way (the fast read, de/fast_read.h, which builds
// on these readers).
#pragma once

#include "de/content_source.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// The readers, one per kind of description.

template <class T>
struct RecordVisitor {
  T& out;
  static constexpr auto names = field_names<T>();
  static constexpr size_t N = names.size();

  // Whether the field counts as present.
  template <size_t I, class Access>
  bool read_field(Access& a) {
    constexpr const auto& f = std::get<I>(T::fields);
    if constexpr (f.lenient) {
      return a.value_lenient(out.*(f.member));
    } else if constexpr (f.null_default) {
      std::optional<typename std::remove_cvref_t<decltype(f)>::Member> v;
      a.value(v);
      if (v) out.*(f.member) = std::move(*v);
      return true;
    } else if constexpr (f.null_value) {
      a.value((out.*(f.member)).emplace());
      return true;
    } else {
      a.value(out.*(f.member));
      return true;
    }
  }

  template <class M>
  void visit_map(M& m) {
    std::string_view key;
    if constexpr (N == 0) {
      // A variant without keys ignores whatever entries it is given.
      while (m.next_key(key)) m.skip();
      return;
    }
    std::array<bool, N> seen{}, present{};
    while (m.next_key(key)) {
      size_t i = find_name(names, key);
      if (i == N) {
        if constexpr (requires { T::catch_all; })
          m.keep(out.*(T::catch_all));
        else
          m.skip();
        continue;
      }
      if (seen[i]) errors::duplicate_field(names[i]);
      seen[i] = true;
      with_index<N>(i, [&](auto I) { present[i] = read_field<I>(m); });
    }
    if constexpr (requires { T::catch_all; }) sort_object_members(out.*(T::catch_all));
    std::apply(
        [&](const auto&... f) {
          size_t i = 0;
          ((f.presence == Presence::Required && !present[i] ? errors::missing_field(f.name)
                                                            : void(),
            ++i),
           ...);
        },
        T::fields);
  }

  template <class S>
  void visit_seq(S& s) {
    if constexpr (object_form_only<T>()) errors::invalid_type(Unexpected::seq(), T::expecting);
    [&]<size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] bool ended = false;
      (seq_field<I>(s, ended), ...);
    }
    (std::make_index_sequence<N>{});
  }

  template <size_t I, class S>
  void seq_field(S& s, bool& ended) {
    constexpr const auto& f = std::get<I>(T::fields);
    if constexpr (f.null_default) {
      std::optional<typename std::remove_cvref_t<decltype(f)>::Member> v;
      if (!ended && s.next(v)) {
        if (v) out.*(f.member) = std::move(*v);
        return;
      }
    } else if constexpr (f.null_value) {
      typename std::remove_cvref_t<decltype(f)>::Member::value_type v{};
      if (!ended && s.next(v)) {
        out.*(f.member) = std::move(v);
        return;
      }
    } else {
      if (!ended && s.next(out.*(f.member))) return;
    }
    ended = true;
    if (f.presence != Presence::Defaulted)
      errors::invalid_length(I, errors::counted_name(T::expecting, N));
  }
};

template <class T, class S>
void read_record(S& src, T& out) {
  if constexpr (requires { T::read_hook(src, out); }) {
    T::read_hook(src, out);
  } else {
    RecordVisitor<T> v{out};
    src.read_record(T::expecting, v);
  }
}

// The chosen variant of a tagged union, read from the entries left after the
// tag: as buffered content, or as a plain value where the union says so. A
// variant with a `tag_member` keeps the tag it was read with.
template <class T>
void read_variant(TaggedParts& parts, T& out) {
  using V = decltype(out.value);
  with_index<std::variant_size_v<V>>(parts.index, [&](auto I) {
    using Alt = std::variant_alternative_t<I, V>;
    // Read in place: a failed read discards the whole value being read anyway.
    Alt& alt = out.value.template emplace<I>();
    if constexpr (requires { T::value_variants; }) {
      ContentSource<Route::Value, true> src(&parts.rest);
      read(src, alt);
    } else {
      BufferSource src(&parts.rest);
      read(src, alt);
    }
    if constexpr (requires { Alt::tag_member; }) alt.*(Alt::tag_member) = std::move(parts.tag);
  });
}

template <class T, class S>
void read_tagged(S& src, T& out) {
  static constexpr TagSpec spec = tag_spec<T>();
  if constexpr (read_as_value<T>()) {
    JsonValue entry;
    src.read_opaque(entry);
    ContentSource<Route::Value, true> vs(&entry);
    TaggedParts parts = vs.read_tagged(tag_key<T>(), T::expecting, spec);
    read_variant(parts, out);
  } else {
    static_assert(spec.default_index == spec.tags.size() && !spec.lenient,
                  "a default or lenient tag needs the entry read as a value");
    static_assert(ExactSource<S>);
    TaggedParts parts = src.read_tagged(tag_key<T>(), T::expecting, spec);
    read_variant(parts, out);
  }
}

// Whether a value could read as T, told before reading it: an untagged union
// passes by the alternatives that cannot take it, without the cost of a failed
// read. `v` is the buffered value, or the fast read's view of a value ahead of
// it (de/fast_read.h), which tells its kind and a string's text but not the rest:
// where a type's own rule needs the whole value, that view gets Maybe.
enum class Accepts : uint8_t { No, Yes, Maybe };

// Whether the object holds every key the record requires. Its keys are looked
// through in turn: a buffer keeps them in the order they came.
template <RecordType T>
bool has_required_keys(const JsonValue& object) {
  static constexpr auto names = field_names<T>();
  std::array<bool, names.size()> held{};
  for (const auto& [key, value] : object.as_object())
    if (size_t k = find_name(names, key); k < names.size()) held[k] = true;
  bool all = true;
  size_t i = 0;
  std::apply(
      [&](const auto&... f) {
        ((all = all && (held[i] || f.presence != Presence::Required), ++i), ...);
      },
      T::fields);
  return all;
}

template <class T, class V>
Accepts may_accept(const V& v) {
  auto told = [](bool yes) { return yes ? Accepts::Yes : Accepts::No; };
  if constexpr (std::is_same_v<T, std::string>) {
    return told(v.is_string());
  } else if constexpr (std::is_same_v<T, bool>) {
    return told(v.is_bool());
  } else if constexpr (std::is_arithmetic_v<T>) {
    return told(v.is_number());
  } else if constexpr (is_optional<T>::value) {
    return v.is_null() ? Accepts::Yes : may_accept<typename T::value_type>(v);
  } else if constexpr (is_vector<T>::value) {
    return told(v.is_array());
  } else if constexpr (is_string_keyed_map<T>::value) {
    return told(v.is_object());
  } else if constexpr (std::is_same_v<T, JsonValue> || is_checked<T>::value) {
    return Accepts::Yes;
  } else if constexpr (told_by_required_keys<T>()) {
    // An object without one of the required keys would fail to read.
    if constexpr (std::is_same_v<V, JsonValue>)
      return told(v.is_array() || (v.is_object() && has_required_keys<T>(v)));
    else
      return Accepts::Maybe;
  } else if constexpr (SettingType<T>) {
    // A setting reads no other string than its names, on any route.
    return told(v.is_object() || (v.is_string() && setting_from_name<T>(v.as_string())));
  } else if constexpr (RecordType<T> || TaggedType<T>) {
    return told(v.is_object() || v.is_array());
  } else {
    return Accepts::Yes;
  }
}

template <class T, class S>
void read_untagged(S& src, T& out) {
  JsonValue buffered;
  src.buffer(buffered);
  using V = decltype(out.value);
  bool done = false;
  [&]<size_t... I>(std::index_sequence<I...>) {
    auto attempt = [&](auto idx) {
      constexpr size_t K = decltype(idx)::value;
      using Alt = std::variant_alternative_t<K, V>;
      if (done || may_accept<Alt>(buffered) == Accepts::No) return;
      try {
        Alt alt{};
        // Nothing reads the buffer after the last alternative: it may take its strings.
        if constexpr (K + 1 == sizeof...(I)) {
          BufferRefMovingSource ref(&buffered);
          read(ref, alt);
        } else {
          BufferRefSource ref(&buffered);
          read(ref, alt);
        }
        out.value.template emplace<K>(std::move(alt));
        done = true;
      } catch (JsonError&) {
      }
    };
    (attempt(std::integral_constant<size_t, I>{}), ...);
  }
  (std::make_index_sequence<std::variant_size_v<V>>{});
  // Positionless: on the text route the enclosing array or object gives it the
  // position where its closing byte was looked for.
  if (!done)
    errors::custom("data did not match any variant of untagged enum " +
                   std::string(T::untagged_name));
}

// Whatever the route, the value is read as T from the opaque value it was given.
template <class S, class T>
void read_checked(S& src, Checked<T>& out) {
  src.read_opaque(out.given);
  ValueSource given(&out.given);
  try {
    read(given, out.value.emplace());
  } catch (JsonError&) {
    out.value.reset();
  }
}

// A source that reads unions its own way: the fast read.
template <class S, class T>
concept ReadsUnions = requires(S& src, T& out) {
  src.read_union(out);
};

template <class T, class S>
void read(S& src, T& out) {
  static_assert(Source<S>);
  if constexpr (requires { T::read_hook(src, out); }) {
    T::read_hook(src, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    src.read_string(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out = src.read_bool();
  } else if constexpr (std::is_same_v<T, double>) {
    out = src.read_f64();
  } else if constexpr (std::is_integral_v<T>) {
    out = src.template read_int<T>();
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    src.read_opaque(out);
  } else if constexpr (is_checked<T>::value) {
    read_checked(src, out);
  } else if constexpr (is_string_keyed_map<T>::value) {
    src.read_map(out);
  } else if constexpr (is_optional<T>::value) {
    if (src.take_null()) {
      out.reset();
    } else {
      src.some([&](S& s) {
        out.emplace();
        read(s, *out);
      });
    }
  } else if constexpr (is_vector<T>::value) {
    src.read_list([&](auto& seq) {
      for (;;) {
        typename T::value_type elem{};
        if (!seq.next(elem)) break;
        out.push_back(std::move(elem));
      }
    });
  } else if constexpr (SettingType<T>) {
    constexpr auto& names = Setting<T>::names;
    out = static_cast<T>(
        src.read_setting(std::span<const std::string_view>(names.data(), names.size()),
                         Setting<T>::accepts_empty_object));
  } else if constexpr (RecordType<T>) {
    read_record(src, out);
  } else if constexpr (TaggedType<T> || UntaggedType<T>) {
    if constexpr (ReadsUnions<S, T>)
      src.read_union(out);
    else if constexpr (TaggedType<T>)
      read_tagged(src, out);
    else
      read_untagged(src, out);
  } else {
    static_assert(sizeof(T) == 0, "no description for this type");
  }
}

}  // namespace vantorel

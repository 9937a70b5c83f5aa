// The one writer: driven by the same descriptions as reading, it writes a typed
// value into a sink. `TextSink` appends compact JSON text (every output of the
// module goes this way); `ValueSink` builds a JsonValue where the core needs a
// value. Record keys come out already in byte order (computed once per type),
// so nothing is sorted after the fact.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <variant>

#include "de/describe.h"
#include "de/io.h"
#include "json/value.h"
#include "json/writer.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// Sinks. A container is opened with begin_*, which returns the handle its keys
// and elements go through.

class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out) {}

  struct Container {
    bool first = true;
  };

  void null() { out_ += "null"; }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void u64(uint64_t u) { number(u); }
  void i64(int64_t i) { number(i); }
  void f64(double d) { write_double(d, out_); }
  void string(std::string_view s) { write_json_string(s, out_); }
  void value(const JsonValue& v) { write_json(v, out_); }

  Container begin_object(size_t) {
    out_ += '{';
    return {};
  }
  // `text` is the key's written form `,"name":`, known when compiling.
  void key_text(Container& c, std::string_view text) {
    if (c.first)
      out_.append(text.data() + 1, text.size() - 1);
    else
      out_.append(text.data(), text.size());
    c.first = false;
  }
  void key(Container& c, std::string_view k) {
    if (!c.first) out_ += ',';
    c.first = false;
    write_json_string(k, out_);
    out_ += ':';
  }
  void end_object(Container&) { out_ += '}'; }

  Container begin_array(size_t) {
    out_ += '[';
    return {};
  }
  void element(Container& c) {
    if (!c.first) out_ += ',';
    c.first = false;
  }
  void end_array(Container&) { out_ += ']'; }

 private:
  template <class N>
  void number(N n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, static_cast<size_t>(r.ptr - buf));
  }

  std::string& out_;
};

class ValueSink {
 public:
  explicit ValueSink(JsonValue& root) : slot_(&root) {}

  struct Object {
    JsonObject* members;
  };
  struct Array {
    JsonArray* elems;
  };

  void null() { *slot_ = JsonValue(); }
  void boolean(bool b) { *slot_ = JsonValue(b); }
  void u64(uint64_t u) { *slot_ = JsonValue(u); }
  void i64(int64_t i) { *slot_ = JsonValue(i); }
  void f64(double d) { *slot_ = JsonValue(d); }
  void string(std::string_view s) { *slot_ = JsonValue(s); }
  void string(std::string&& s) { *slot_ = JsonValue(std::move(s)); }
  void value(const JsonValue& v) { *slot_ = v; }
  void value(JsonValue&& v) { *slot_ = std::move(v); }

  // The value being written next lands in the slot; a container's entry stays
  // where it is while its own value is written, since nothing else is added to
  // that container meanwhile.
  Object begin_object(size_t reserve) {
    *slot_ = JsonValue(JsonObject());
    Object o{&slot_->as_object()};
    o.members->reserve(reserve);
    return o;
  }
  void key_text(Object& o, std::string_view text) { key(o, text.substr(2, text.size() - 4)); }
  void key(Object& o, std::string_view k) {
    o.members->emplace_back(std::string(k), JsonValue());
    slot_ = &o.members->back().second;
  }
  void end_object(Object&) {}

  Array begin_array(size_t reserve) {
    *slot_ = JsonValue(JsonArray());
    Array a{&slot_->as_array()};
    a.elems->reserve(reserve);
    return a;
  }
  void element(Array& a) {
    a.elems->emplace_back();
    slot_ = &a.elems->back();
  }
  void end_array(Array&) {}

 private:
  JsonValue* slot_;
};

template <class Sink, class T>
void write(Sink& sink, T&& v);

// ---------------------------------------------------------------------------
// Records.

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

template <class Name, class Sink, class C>
void write_key(Sink& sink, C& c) {
  const auto& text = key_text<Name>;
  sink.key_text(c, std::string_view(text.data(), text.size()));
}

// The object of a record; `Union` names the internally tagged union whose tag
// entry (with `tag_value`) goes in its sorted place, void for none. A record
// with a catch-all member merges the undeclared keys it kept (ascending) with
// its declared ones.
template <class Union, class Sink, class T>
void write_record(Sink& sink, T&& v, std::string_view tag_value = {}) {
  using U = std::remove_cvref_t<T>;
  static constexpr auto order = sorted_field_order<U>();
  [[maybe_unused]] static constexpr auto names = field_names<U>();
  constexpr bool tagged = !std::is_void_v<Union>;
  constexpr size_t slot = [] {
    if constexpr (tagged)
      return tag_slot<U>(tag_key<Union>());
    else
      return order.size() + 1;
  }();
  const JsonObject* rest = nullptr;
  if constexpr (requires { U::catch_all; }) rest = &(v.*(U::catch_all));
  size_t r = 0;
  // Kept keys that sort before `name` go first.
  auto flush_rest = [&](auto& c, std::string_view name, bool all) {
    if constexpr (requires { U::catch_all; }) {
      while (r < rest->size() && (all || key_less((*rest)[r].first, name))) {
        sink.key(c, (*rest)[r].first);
        write(sink, (*rest)[r].second);
        ++r;
      }
    }
  };
  auto c = sink.begin_object(order.size() + 1 + (rest ? rest->size() : 0));
  auto write_tag = [&] {
    if constexpr (tagged) {
      flush_rest(c, tag_key<Union>(), false);
      write_key<TagKeyName<Union>>(sink, c);
      sink.string(tag_value);
    }
  };
  [&]<size_t... K>(std::index_sequence<K...>) {
    [[maybe_unused]] auto field = [&](auto I, auto k) {
      if constexpr (decltype(k)::value == slot) write_tag();
      const auto& f = std::get<I>(U::fields);
      if (field_omitted(f, v.*(f.member))) return;
      flush_rest(c, names[I], false);
      write_key<FieldName<U, I>>(sink, c);
      write(sink, member_of(std::forward<T>(v), f.member));
    };
    (field(std::integral_constant<size_t, order[K]>{}, std::integral_constant<size_t, K>{}), ...);
  }
  (std::make_index_sequence<order.size()>{});
  if constexpr (slot == order.size()) write_tag();
  flush_rest(c, {}, true);
  sink.end_object(c);
}

// The tag a variant is written with: the one it was read with where it keeps
// it, else its declared name.
template <class U, class Alt>
std::string_view written_tag(const Alt& alt, size_t index) {
  if constexpr (requires { Alt::tag_member; }) {
    const std::string& kept = alt.*(Alt::tag_member);
    if (!kept.empty()) return kept;
  }
  return U::tags[index];
}

// ---------------------------------------------------------------------------
// Every kind of description.

template <class Sink, class T>
void write(Sink& sink, T&& v) {
  using U = std::remove_cvref_t<T>;
  constexpr bool kMove = !std::is_lvalue_reference_v<T>;
  if constexpr (requires { U::write_hook(v, sink); }) {
    U::write_hook(v, sink);
  } else if constexpr (std::is_same_v<U, std::string>) {
    if constexpr (kMove && requires { sink.string(std::move(v)); })
      sink.string(std::move(v));
    else
      sink.string(std::string_view(v));
  } else if constexpr (std::is_same_v<U, JsonValue>) {
    if constexpr (kMove)
      sink.value(std::move(v));
    else
      sink.value(v);
  } else if constexpr (is_checked<U>::value) {
    write(sink, std::forward<T>(v).given);
  } else if constexpr (std::is_same_v<U, bool>) {
    sink.boolean(v);
  } else if constexpr (std::is_same_v<U, double>) {
    sink.f64(v);
  } else if constexpr (std::is_integral_v<U> && std::is_unsigned_v<U>) {
    sink.u64(static_cast<uint64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    sink.i64(static_cast<int64_t>(v));
  } else if constexpr (is_string_keyed_map<U>::value) {
    auto c = sink.begin_object(v.size());
    for (auto& [k, e] : v) {
      sink.key(c, k);
      if constexpr (kMove)
        write(sink, std::move(e));
      else
        write(sink, e);
    }
    sink.end_object(c);
  } else if constexpr (is_optional<U>::value) {
    if (!v)
      sink.null();
    else if constexpr (kMove)
      write(sink, std::move(*v));
    else
      write(sink, *v);
  } else if constexpr (is_vector<U>::value) {
    auto c = sink.begin_array(v.size());
    for (auto& e : v) {
      sink.element(c);
      if constexpr (kMove)
        write(sink, std::move(e));
      else
        write(sink, e);
    }
    sink.end_array(c);
  } else if constexpr (SettingType<U>) {
    sink.string(setting_name(v));
  } else if constexpr (RecordType<U>) {
    if constexpr (requires { U::written_type; })
      write_record<U>(sink, std::forward<T>(v), U::written_type);
    else
      write_record<void>(sink, std::forward<T>(v));
  } else if constexpr (TaggedType<U>) {
    const size_t index = v.value.index();
    std::visit(
        [&](auto&& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (requires { Alt::write_hook(alt, sink); }) {
            Alt::write_hook(alt, sink);
          } else if (index >= U::tags.size()) {
            // The fallback keeps nothing of what it stood for.
            auto c = sink.begin_object(1);
            write_key<TagKeyName<U>>(sink, c);
            sink.string(std::string_view("Unknown"));
            sink.end_object(c);
          } else {
            write_record<U>(sink, std::forward<decltype(alt)>(alt), written_tag<U>(alt, index));
          }
        },
        std::forward<T>(v).value);
  } else if constexpr (UntaggedType<U>) {
    std::visit([&](auto&& alt) { write(sink, std::forward<decltype(alt)>(alt)); },
               std::forward<T>(v).value);
  } else {
    static_assert(sizeof(U) == 0, "no description for this type");
  }
}

template <class T>
JsonValue to_json_value(const T& v) {
  JsonValue out;
  ValueSink sink(out);
  write(sink, v);
  return out;
}

template <class T>
void write_json_text(const T& v, std::string& out) {
  TextSink sink(out);
  write(sink, v);
}

}  // namespace vantorel

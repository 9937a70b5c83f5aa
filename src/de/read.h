// The typed reading engine: three routes (JSON text, a JsonValue, buffered
// content by value or by reference) behind one small source interface, and one
// set of readers for records, settings, unions, lists and scalars written
// against it. Every route difference lives in a source.
#pragma once

#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "de/describe.h"
#include "de/path.h"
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
inline size_t find_name(std::span<const std::string_view> names, std::string_view s) {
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
  bool has_fallback;                       // index tags.size() takes every other tag
  size_t from_string(std::string_view s) const {
    size_t i = find_name(tags, s);
    if (i == tags.size() && !has_fallback) errors::unknown_variant(s, tags);
    return i;
  }
  size_t from_index(uint64_t n) const {
    if (n < tags.size()) return static_cast<size_t>(n);
    if (has_fallback) return tags.size();
    errors::invalid_value(Unexpected::unsigned_int(n),
                          "variant index 0 <= i < " + std::to_string(tags.size()));
  }
};

// A union's tag and the entries (or elements) left after it, as buffered content.
struct TaggedParts {
  size_t index;
  JsonValue rest;
};

// ---------------------------------------------------------------------------
// JSON text.

class TextSource {
 public:
  TextSource(TextReader& r, std::vector<std::string>* unknown_paths)
      : r_(r), unknown_(unknown_paths) {}

  TextReader& reader() { return r_; }

  bool take_null() {
    if (r_.parse_whitespace() != 'n') return false;
    try {
      r_.eat();
      r_.parse_ident("ull");
    } catch (JsonError& e) {
      r_.fix_position(e);
      throw;
    }
    return true;
  }

  template <class F>
  void some(F&& f) {
    PathNode node{path_, PathNode::Kind::Some, {}};
    const PathNode* saved = std::exchange(path_, &node);
    f(*this);
    path_ = saved;
  }

  void read_string(std::string& out) {
    int c = r_.parse_whitespace();
    if (c == '"') {
      r_.eat();
      out.assign(r_.parse_str(scratch_));
      return;
    }
    expect_value(c, "a string");
  }

  bool read_bool() {
    int c = r_.parse_whitespace();
    if (c == 't' || c == 'f') {
      try {
        r_.eat();
        r_.parse_ident(c == 't' ? "rue" : "alse");
      } catch (JsonError& e) {
        r_.fix_position(e);
        throw;
      }
      return c == 't';
    }
    expect_value(c, "a boolean");
  }

  template <class T>
  T read_int() {
    ParsedNumber n = number(int_expecting<T>());
    try {
      return int_from_number<T>(n);
    } catch (JsonError& e) {
      r_.fix_position(e);
      throw;
    }
  }

  double read_f64() { return double_from_number(number("f64")); }

  void read_opaque(JsonValue& out) { r_.parse_value(out, false); }
  void buffer(JsonValue& out) { r_.parse_value(out, true); }

  class Map {
   public:
    explicit Map(TextSource& s) : s_(s) {}
    bool next_key(std::string_view& key) {
      if (!s_.r_.map_next_key(first_, key_, s_.scratch_)) return false;
      if (!key_.empty() && key_.data() == s_.scratch_.data()) {
        key_buf_.assign(key_);
        key_ = key_buf_;
      }
      key = key_;
      return true;
    }
    template <class T>
    void value(T& out) {
      s_.r_.map_colon();
      PathNode node{s_.path_, PathNode::Kind::Key, key_};
      const PathNode* saved = std::exchange(s_.path_, &node);
      read(s_, out);
      s_.path_ = saved;
    }
    void skip() {
      s_.r_.map_colon();
      if (s_.unknown_) {
        PathNode node{s_.path_, PathNode::Kind::Key, key_};
        s_.unknown_->push_back(render_path(&node));
      }
      s_.r_.ignore_value();
    }

   private:
    TextSource& s_;
    bool first_ = true;
    std::string_view key_;
    std::string key_buf_;
  };

  class Seq {
   public:
    explicit Seq(TextSource& s) : s_(s) {}
    template <class T>
    bool next(T& out) {
      if (!s_.r_.seq_next(first_)) return false;
      PathNode node{s_.path_, PathNode::Kind::Index, {}, count_};
      const PathNode* saved = std::exchange(s_.path_, &node);
      read(s_, out);
      s_.path_ = saved;
      ++count_;
      return true;
    }
    size_t count() const { return count_; }

   private:
    TextSource& s_;
    bool first_ = true;
    size_t count_ = 0;
  };

  // A record: object form or array form; `V` has visit_map(Map&), visit_seq(Seq&).
  template <class V>
  void read_record(std::string_view expecting, V& visitor) {
    int c = r_.parse_whitespace();
    if (c == '{') {
      compound('{', [&] {
        Map m(*this);
        visitor.visit_map(m);
      });
    } else if (c == '[') {
      compound('[', [&] {
        Seq s(*this);
        visitor.visit_seq(s);
      });
    } else {
      expect_value(c, expecting);
    }
  }

  template <class F>
  void read_list(F&& each) {
    int c = r_.parse_whitespace();
    if (c != '[') expect_value(c, "a sequence");
    compound('[', [&] {
      Seq s(*this);
      each(s);
    });
  }

  template <class V>
  void read_map(std::map<std::string, V>& out) {
    int c = r_.parse_whitespace();
    if (c != '{') expect_value(c, "a map");
    compound('{', [&] {
      bool first = true;
      std::string_view key;
      while (r_.map_next_key(first, key, scratch_)) {
        std::string k(key);
        r_.map_colon();
        PathNode node{path_, PathNode::Kind::Key, k};
        const PathNode* saved = std::exchange(path_, &node);
        V value{};
        read(*this, value);
        path_ = saved;
        out.insert_or_assign(std::move(k), std::move(value));
      }
    });
  }

  // A string-valued setting: a name, or an object whose only key is a name
  // with null as its value.
  size_t read_setting(std::span<const std::string_view> names, bool = true) {
    int c = r_.parse_whitespace();
    if (c == '"') {
      r_.eat();
      std::string_view s = r_.parse_str(scratch_);
      return name_index(names, s);
    }
    if (c != '{') {
      if (c == TextReader::kEof) r_.fail_peek(errors::Syntax::EofWhileParsingValue);
      r_.fail_peek(errors::Syntax::ExpectedSomeValue);
    }
    r_.enter();
    r_.eat();
    c = r_.parse_whitespace();
    if (c != '"') {
      if (c == TextReader::kEof) r_.fail_peek(errors::Syntax::EofWhileParsingValue);
      r_.peek_invalid_type("variant identifier");
    }
    r_.eat();
    size_t index = name_index(names, r_.parse_str(scratch_));
    r_.map_colon();
    c = r_.parse_whitespace();
    if (c == 'n') {
      take_null();
    } else {
      if (c == TextReader::kEof) r_.fail_peek(errors::Syntax::EofWhileParsingValue);
      r_.peek_invalid_type("unit");
    }
    r_.leave();
    c = r_.parse_whitespace();
    if (c == '}') {
      r_.eat();
      return index;
    }
    r_.fail(c == TextReader::kEof ? errors::Syntax::EofWhileParsingObject
                                  : errors::Syntax::ExpectedSomeValue);
  }

  // An internally tagged union scanned on the text: the tag is read from the
  // text when met, the other entries are buffered in input order.
  TaggedParts read_tagged(std::string_view tag_key, std::string_view expecting,
                          const TagSpec& spec) {
    TaggedParts parts{0, JsonValue()};
    int c = r_.parse_whitespace();
    if (c == '{') {
      compound('{', [&] {
        JsonObject rest;
        bool first = true, seen = false;
        std::string_view key;
        while (r_.map_next_key(first, key, scratch_)) {
          if (key == tag_key) {
            if (seen) errors::duplicate_field(tag_key);
            seen = true;
            r_.map_colon();
            parts.index = read_tag(spec);
          } else {
            std::string k(key);
            r_.map_colon();
            rest.emplace_back(std::move(k), JsonValue());
            r_.parse_value(rest.back().second, true);
          }
        }
        if (!seen) errors::missing_field(tag_key);
        parts.rest = JsonValue(std::move(rest));
      });
    } else if (c == '[') {
      compound('[', [&] {
        bool first = true;
        if (!r_.seq_next(first)) errors::missing_field(tag_key);
        parts.index = read_tag(spec);
        JsonArray rest;
        while (r_.seq_next(first)) {
          rest.emplace_back();
          r_.parse_value(rest.back(), true);
        }
        parts.rest = JsonValue(std::move(rest));
      });
    } else {
      expect_value(c, expecting);
    }
    return parts;
  }

 private:
  size_t name_index(std::span<const std::string_view> names, std::string_view s) {
    size_t i = find_name(names, s);
    if (i == names.size()) {
      try {
        errors::unknown_variant(s, names);
      } catch (JsonError& e) {
        r_.fix_position(e);
        throw;
      }
    }
    return i;
  }

  size_t read_tag(const TagSpec& spec) {
    int c = r_.parse_whitespace();
    if (c != '"') expect_value(c, "variant identifier");
    r_.eat();
    std::string_view s = r_.parse_str(scratch_);
    try {
      return spec.from_string(s);
    } catch (JsonError& e) {
      r_.fix_position(e);
      throw;
    }
  }

  ParsedNumber number(std::string_view expecting) {
    int c = r_.parse_whitespace();
    if (c == '-' || (c >= '0' && c <= '9')) return r_.parse_number();
    expect_value(c, expecting);
  }

  [[noreturn]] void expect_value(int c, std::string_view expecting) {
    if (c == TextReader::kEof) r_.fail_peek(errors::Syntax::EofWhileParsingValue);
    r_.peek_invalid_type(expecting);
  }

  // Enters an array or object, runs the visit and checks the closing byte.
  // A failure without a position takes the one the reader stands at after
  // the closing byte was looked for, as every reader of compound values does.
  template <class F>
  void compound(char open, F&& visit) {
    r_.enter();
    r_.eat();
    try {
      visit();
    } catch (JsonError& e) {
      r_.leave();
      if (!e.has_position()) {
        try {
          if (open == '[')
            r_.end_seq();
          else
            r_.end_map();
        } catch (JsonError&) {
        }
        r_.fix_position(e);
      }
      throw;
    }
    r_.leave();
    if (open == '[')
      r_.end_seq();
    else
      r_.end_map();
  }

  TextReader& r_;
  std::vector<std::string>* unknown_;
  const PathNode* path_ = nullptr;
  std::string scratch_;
};

// ---------------------------------------------------------------------------
// A JsonValue, or buffered content held in one.

// `Move`: strings may be moved out of the value (it is the reader's own copy).
template <Route R, bool Move = (R == Route::Content)>
class ContentSource {
 public:
  using Ptr = std::conditional_t<Move, JsonValue*, const JsonValue*>;
  explicit ContentSource(Ptr v) : v_(v) {}

  const JsonValue& value() const { return *v_; }

  bool take_null() const { return v_->is_null(); }
  template <class F>
  void some(F&& f) {
    f(*this);
  }

  void read_string(std::string& out) {
    if (!v_->is_string()) errors::invalid_type(unexpected_of(*v_), "a string");
    if constexpr (Move)
      out = std::move(v_->as_string());
    else
      out = v_->as_string();
  }
  bool read_bool() {
    if (!v_->is_bool()) errors::invalid_type(unexpected_of(*v_), "a boolean");
    return v_->as_bool();
  }
  template <class T>
  T read_int() {
    ParsedNumber n{};
    if (!number_of(*v_, n)) errors::invalid_type(unexpected_of(*v_), int_expecting<T>());
    return int_from_number<T>(n);
  }
  double read_f64() {
    ParsedNumber n{};
    if (!number_of(*v_, n)) errors::invalid_type(unexpected_of(*v_), "f64");
    return double_from_number(n);
  }

  // Opaque JSON: objects with sorted, unique keys, whatever the content held.
  void read_opaque(JsonValue& out) {
    if constexpr (R == Route::Value) {
      if constexpr (Move)
        out = std::move(*v_);
      else
        out = *v_;
    } else {
      if constexpr (Move)
        out = std::move(*v_);
      else
        out = *v_;
      normalize(out);
    }
  }
  void buffer(JsonValue& out) {
    if constexpr (Move)
      out = std::move(*v_);
    else
      out = *v_;
  }

  class Map {
   public:
    explicit Map(Ptr obj) : obj_(obj) {}
    bool next_key(std::string_view& key) {
      auto& members = obj_->as_object();
      if (i_ >= members.size()) return false;
      key = members[i_].first;
      return true;
    }
    template <class T>
    void value(T& out) {
      auto& members = obj_->as_object();
      ContentSource sub(&members[i_++].second);
      read(sub, out);
    }
    void skip() { ++i_; }

   private:
    Ptr obj_;
    size_t i_ = 0;
  };

  class Seq {
   public:
    explicit Seq(Ptr arr) : arr_(arr) {}
    template <class T>
    bool next(T& out) {
      auto& elems = arr_->as_array();
      if (i_ >= elems.size()) return false;
      ContentSource sub(&elems[i_++]);
      read(sub, out);
      return true;
    }
    size_t count() const { return i_; }
    size_t total() const { return arr_->as_array().size(); }

   private:
    Ptr arr_;
    size_t i_ = 0;
  };

  template <class V>
  void read_record(std::string_view expecting, V& visitor) {
    if (v_->is_object()) {
      Map m(v_);
      visitor.visit_map(m);
    } else if (v_->is_array()) {
      Seq s(v_);
      visitor.visit_seq(s);
      end_seq(s);
    } else {
      errors::invalid_type(unexpected_of(*v_), expecting);
    }
  }

  template <class F>
  void read_list(F&& each) {
    if (!v_->is_array()) errors::invalid_type(unexpected_of(*v_), "a sequence");
    Seq s(v_);
    each(s);
    end_seq(s);
  }

  template <class V>
  void read_map(std::map<std::string, V>& out) {
    if (!v_->is_object()) errors::invalid_type(unexpected_of(*v_), "a map");
    for (auto& [k, v] : v_->as_object()) {
      ContentSource sub(&v);
      V value{};
      read(sub, value);
      out.insert_or_assign(k, std::move(value));
    }
  }

  size_t read_setting(std::span<const std::string_view> names, bool accepts_empty_object = true) {
    if (v_->is_string()) return name_index(names, v_->as_string());
    if (!v_->is_object()) errors::invalid_type(unexpected_of(*v_), "string or map");
    const auto& members = v_->as_object();
    if (members.size() != 1) errors::invalid_value(Unexpected::map(), "map with a single key");
    size_t index = name_index(names, members[0].first);
    const JsonValue& inner = members[0].second;
    bool unit = inner.is_null() || (R == Route::Content && accepts_empty_object &&
                                    inner.is_object() && inner.as_object().empty());
    if (!unit) errors::invalid_type(unexpected_of(inner), "unit");
    return index;
  }

  TaggedParts read_tagged(std::string_view tag_key, std::string_view expecting,
                          const TagSpec& spec) {
    TaggedParts parts{0, JsonValue()};
    if (v_->is_object()) {
      auto& members = v_->as_object();
      size_t tag_at = members.size();
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].first != tag_key) continue;
        if (tag_at != members.size()) errors::duplicate_field(tag_key);
        tag_at = i;
        parts.index = read_tag(members[i].second, spec);
      }
      if (tag_at == members.size()) errors::missing_field(tag_key);
      if constexpr (Move) {
        // The value is ours: the rest is the same object without its tag.
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(tag_at));
        parts.rest = std::move(*v_);
      } else {
        JsonObject rest;
        rest.reserve(members.size() - 1);
        for (size_t i = 0; i < members.size(); ++i)
          if (i != tag_at) rest.push_back(members[i]);
        parts.rest = JsonValue(std::move(rest));
      }
    } else if (v_->is_array()) {
      auto& elems = v_->as_array();
      if (elems.empty()) errors::missing_field(tag_key);
      parts.index = read_tag(elems[0], spec);
      if constexpr (Move) {
        elems.erase(elems.begin());
        parts.rest = std::move(*v_);
      } else {
        parts.rest = JsonValue(JsonArray(elems.begin() + 1, elems.end()));
      }
    } else {
      errors::invalid_type(unexpected_of(*v_), expecting);
    }
    return parts;
  }

 private:
  static void normalize(JsonValue& v) {
    if (v.is_array()) {
      for (auto& e : v.as_array()) normalize(e);
    } else if (v.is_object()) {
      for (auto& m : v.as_object()) normalize(m.second);
      sort_object_members(v.as_object());
    }
  }

  static size_t name_index(std::span<const std::string_view> names, std::string_view s) {
    size_t i = find_name(names, s);
    if (i == names.size()) errors::unknown_variant(s, names);
    return i;
  }

  static size_t read_tag(const JsonValue& tag, const TagSpec& spec) {
    if (tag.is_string()) return spec.from_string(tag.as_string());
    if (R != Route::Value && tag.kind() == JsonValue::Kind::U64)
      return spec.from_index(tag.as_u64());
    errors::invalid_type(unexpected_of(tag), "variant identifier");
  }

  void end_seq(const Seq& s) {
    if (s.count() == s.total()) return;
    if constexpr (R == Route::Value)
      errors::invalid_length(s.total(), "fewer elements in array");
    else
      errors::invalid_length(s.total(), errors::in_sequence(s.count()));
  }

  Ptr v_;
};

using ValueSource = ContentSource<Route::Value>;
// A JsonValue the reader owns (made from buffered content): read as a JsonValue,
// but its strings are moved rather than copied.
using OwnedValueSource = ContentSource<Route::Value, true>;
using BufferSource = ContentSource<Route::Content>;
using BufferRefSource = ContentSource<Route::ContentRef>;
// The same read by reference for an untagged union's last alternative: nothing
// reads the buffer after it, so its strings may be moved out.
using BufferRefLastSource = ContentSource<Route::ContentRef, true>;

// ---------------------------------------------------------------------------
// The readers, one per kind of description.

template <class T>
struct RecordVisitor {
  T& out;
  static constexpr auto names = field_names<T>();
  static constexpr size_t N = names.size();

  template <size_t I, class Access>
  void read_field(Access& a) {
    const auto& f = std::get<I>(T::fields);
    a.value(out.*(f.member));
  }

  template <class M>
  void visit_map(M& m) {
    std::string_view key;
    if constexpr (N == 0) {
      // A variant without keys ignores whatever entries it is given.
      while (m.next_key(key)) m.skip();
      return;
    }
    std::array<bool, N> seen{};
    while (m.next_key(key)) {
      size_t i = find_name(names, key);
      if (i == N) {
        m.skip();
        continue;
      }
      if (seen[i]) errors::duplicate_field(names[i]);
      seen[i] = true;
      with_index<N>(i, [&](auto I) { read_field<I>(m); });
    }
    std::apply(
        [&](const auto&... f) {
          size_t i = 0;
          ((f.presence == Presence::Required && !seen[i] ? errors::missing_field(f.name) : void(),
            ++i),
           ...);
        },
        T::fields);
  }

  template <class S>
  void visit_seq(S& s) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] bool ended = false;
      (seq_field<I>(s, ended), ...);
    }(std::make_index_sequence<N>{});
  }

  template <size_t I, class S>
  void seq_field(S& s, bool& ended) {
    const auto& f = std::get<I>(T::fields);
    if (!ended && s.next(out.*(f.member))) return;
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

template <class T>
constexpr TagSpec tag_spec() {
  return TagSpec{std::span<const std::string_view>(T::tags.data(), T::tags.size()),
                 tagged_has_fallback<T>()};
}

// The chosen variant of a tagged union, read from the entries left after the tag.
template <class T>
void read_variant(size_t index, JsonValue& rest, T& out) {
  using V = decltype(out.value);
  with_index<std::variant_size_v<V>>(index, [&](auto I) {
    using Alt = std::variant_alternative_t<I, V>;
    Alt alt{};
    BufferSource src(&rest);
    read(src, alt);
    out.value.template emplace<I>(std::move(alt));
  });
}

template <class T, class S>
void read_tagged(S& src, T& out) {
  constexpr TagSpec spec = tag_spec<T>();
  TaggedParts parts = src.read_tagged(tag_key<T>(), T::expecting, spec);
  read_variant(parts.index, parts.rest, out);
}

// Whether a buffered value could read as T at all; lets an untagged union skip
// alternatives without throwing.
template <class T>
bool may_accept(const JsonValue& v) {
  using K = JsonValue::Kind;
  if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return v.is_bool();
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v.is_number();
  } else if constexpr (is_optional<T>::value) {
    return v.is_null() || may_accept<typename T::value_type>(v);
  } else if constexpr (is_vector<T>::value) {
    return v.is_array();
  } else if constexpr (is_string_keyed_map<T>::value) {
    return v.is_object();
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return true;
  } else if constexpr (requires { T::may_accept(v); }) {
    return T::may_accept(v);
  } else if constexpr (SettingType<T>) {
    return v.is_string() || v.is_object();
  } else if constexpr (RecordType<T> || TaggedType<T>) {
    return v.kind() == K::Object || v.kind() == K::Array;
  } else {
    return true;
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
      if (done || !may_accept<Alt>(buffered)) return;
      try {
        Alt alt{};
        if constexpr (K + 1 == sizeof...(I)) {
          BufferRefLastSource ref(&buffered);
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
  }(std::make_index_sequence<std::variant_size_v<V>>{});
  // Positionless: on the text route the enclosing array or object gives it the
  // position where its closing byte was looked for.
  if (!done)
    errors::custom("data did not match any variant of untagged enum " +
                   std::string(T::untagged_name));
}

template <class T, class S>
void read(S& src, T& out) {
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
                         setting_accepts_empty_object<T>()));
  } else if constexpr (RecordType<T>) {
    read_record(src, out);
  } else if constexpr (TaggedType<T>) {
    read_tagged(src, out);
  } else if constexpr (UntaggedType<T>) {
    read_untagged(src, out);
  } else {
    static_assert(sizeof(T) == 0, "no description for this type");
  }
}

// Reads a whole payload from text with undeclared keys reported as paths.
template <class T>
T read_from_text(std::string_view text, std::vector<std::string>* unknown_paths) {
  TextReader r(text);
  TextSource src(r, unknown_paths);
  T out{};
  read(src, out);
  r.end();
  return out;
}

template <class T>
T read_from_value(const JsonValue& v) {
  ValueSource src(&v);
  T out{};
  read(src, out);
  return out;
}

}  // namespace vantorel

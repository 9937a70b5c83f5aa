// The value routes: a JsonValue the caller built, or buffered content (input
// order, repeated keys kept) read by value or by reference.
#pragma once

#include "de/source.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// A JsonValue, or buffered content held in one.

// `Move`: strings may be moved out of the value (it is the reader's own copy).
template <Route R, bool Move = (R == Route::Content)>
class ContentSource {
 public:
  using Ptr = std::conditional_t<Move, JsonValue*, const JsonValue*>;
  // The source borrows `v`, which must stay alive and non-null while it is read.
  explicit ContentSource(Ptr v) : v_(v) {}

  const JsonValue& value() const { return *v_; }

  bool take_null() const { return v_->is_null(); }
  // Calls `f` on this same source; a null is caught only through `take_null`.
  template <class F>
  void some(F&& f) {
    f(*this);
  }

  void read_string(std::string& out) {
    if (!v_->is_string()) errors::invalid_type(unexpected_of(*v_), "a string");
    // Moving leaves the value's string moved from, so nothing may read it afterwards.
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
    // On the Value route the value is kept as it stands; buffered content keeps input order and
    // repeats, so its objects are sorted first.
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
    // Does not advance: each key must be followed by exactly one of `value`, `skip`,
    // `value_lenient` or `keep`, each of which moves past one member.
    bool next_key(std::string_view& key) {
      auto& members = obj_->as_object();
      if (i_ >= members.size()) return false;
      key = members[i_].first;
      return true;
    }
    template <class T>
    void value(T& out) {
      auto& members = obj_->as_object();
      // `i_` advances before the read, so a read that throws still moves past its member.
      ContentSource sub(&members[i_++].second);
      read(sub, out);
    }
    void skip() { ++i_; }
    // A value that does not read leaves `out` at its initial value.
    template <class T>
    bool value_lenient(T& out) {
      try {
        value(out);
        return true;
      } catch (JsonError&) {
        out = T{};
        return false;
      }
    }
    // An undeclared key kept whole.
    void keep(JsonObject& kept) {
      // Read through `read_opaque`, so on the content routes the kept value's objects are sorted
      // too.
      auto& member = obj_->as_object()[i_++];
      JsonValue v;
      ContentSource sub(&member.second);
      sub.read_opaque(v);
      kept.emplace_back(member.first, std::move(v));
    }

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

  // An object is visited by key and an array by position; `end_seq` then refuses elements the
  // visitor left unread.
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
      // A repeated key, which buffered content can hold, overwrites the earlier value.
      out.insert_or_assign(k, std::move(value));
    }
  }

  // Takes "name" or {"name": null}, and on the Content route (not ContentRef) also {"name": {}}
  // when `accepts_empty_object` is set. Example: with names "dropped", "changed", "added",
  // {"changed": null} gives 1.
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
    TaggedParts parts;
    // A lenient spec reports a non-object, or a tag that is not a string, as a missing tag.
    if (spec.lenient && !v_->is_object()) errors::missing_field(tag_key);
    if (v_->is_object()) {
      auto& members = v_->as_object();
      size_t tag_at = members.size();
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].first != tag_key) continue;
        if (tag_at != members.size()) errors::duplicate_field(tag_key);
        tag_at = i;
        if (spec.lenient && !members[i].second.is_string()) errors::missing_field(tag_key);
        parts.index = read_tag(members[i].second, spec, parts);
      }
      if (tag_at == members.size()) {
        // A `default_index` equal to the number of tags means there is no default.
        if (spec.default_index == spec.tags.size()) errors::missing_field(tag_key);
        parts.index = spec.default_index;
        if constexpr (Move)
          parts.rest = std::move(*v_);
        else
          parts.rest = *v_;
        return parts;
      }
      // Either way the rest keeps the members' order, minus the tag.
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
      // In the array form the first element is the tag and the others are the rest.
      if (elems.empty()) errors::missing_field(tag_key);
      parts.index = read_tag(elems[0], spec, parts);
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
  // Children are normalized before the object's own members are sorted.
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

  static size_t read_tag(const JsonValue& tag, const TagSpec& spec, TaggedParts& parts) {
    if (tag.is_string()) {
      if (spec.keeps_tag) parts.tag = tag.as_string();
      return spec.from_string(tag.as_string());
    }
    // A numeric variant index is accepted only off the Value route.
    if (R != Route::Value && tag.kind() == JsonValue::Kind::U64)
      return spec.from_index(tag.as_u64());
    errors::invalid_type(unexpected_of(tag), "variant identifier");
  }

  // Example: an array of 3 of which 2 were read fails with length 3; content routes also name the
  // count read.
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
// Buffered content read by the by-reference rules, its strings moved out: for an
// untagged union's last alternative, after which nothing reads the buffer.
using BufferRefMovingSource = ContentSource<Route::ContentRef, true>;

// Each of the five instantiations must meet `ExactSource`, so an interface change that breaks one
// fails here.
static_assert(ExactSource<ValueSource> && ExactSource<OwnedValueSource> &&
              ExactSource<BufferSource> && ExactSource<BufferRefSource> &&
              ExactSource<BufferRefMovingSource>);

}  // namespace vantorel

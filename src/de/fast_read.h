// The fast read: a payload or a stream event read straight from its text, where
// the exact route buffers a union's entries (or, for an event, parses the whole
// text into a tree first). It is the engine's readers (de/readers.h) over a text
// source of its own, which reaches a union another way: a tagged union's variant
// is read from the entries of its object, its tag looked up ahead; an untagged
// union's alternative is the one the exact route tries first, as the engine's own
// rule (may_accept) tells of the value's first byte and a string's text. Which
// variant a tag names, which alternative may take a value and how each is read
// stay the engine's; where its rule needs the whole value, the union is read from
// a buffer, as on every route.
//
// Wherever the routes could part (a repeated tag or key, a lenient field, a
// setting's object form, a union it cannot read straight) it notes a miss, a
// status and not an exception, passes over the value and reads on; an error met
// on the way ends it as a miss too. A value it passes over is checked as strictly
// as the exact route's parse of it would be. On a miss the caller lets the exact
// route answer, so every value, error, position and warning is that route's.
// tests/cpp/test_fast_read.cpp keeps the two equal over every recorded payload.
#pragma once

#include <optional>
#include <utility>

#include "de/readers.h"
#include "de/text_source.h"

namespace vantorel {

class FastTextSource;

// A variant read straight from the text: a record without a hook of its own.
template <class Alt>
concept DirectVariant = RecordType<Alt> && !requires(FastTextSource & s, Alt& a) {
  Alt::read_hook(s, a);
};

// Whether some object in `v` holds a key twice.
bool repeats_a_key(const JsonValue& v);

class FastTextSource : public TextSourceBase<FastTextSource> {
 public:
  using TextSourceBase::TextSourceBase;

  // Whether the read met something only the exact route may answer.
  bool missed() const { return missed_; }

  void skip_value() { r_.ignore_value(true); }

  template <class T>
  bool read_lenient(T&) {
    miss_value();
    return false;
  }

  // The string form; an object form is a miss.
  size_t read_setting(std::span<const std::string_view> names, bool = true) {
    if (r_.parse_whitespace() == '"') return setting_index(names);
    miss_value();
    return 0;
  }

  // An untagged union the engine reads from a buffer, as on every route. The
  // routes' buffers differ in key order, which no alternative tells apart, and
  // where a key repeats: that is a miss.
  void buffer(JsonValue& out) {
    r_.parse_value(out, true);
    if (repeats_a_key(out)) missed_ = true;
  }

  template <class T>
  void read_union(T& out) {
    if constexpr (TaggedType<T>) {
      if constexpr (!requires { T::value_variants; })
        if (read_variant_straight(out)) return;
      // Read whole into a value first, as every route does.
      if constexpr (read_as_value<T>())
        vantorel::read_tagged(*this, out);
      else
        miss_value();
    } else if (!read_alternative_straight(out)) {
      vantorel::read_untagged(*this, out);
    }
  }

 private:
  void miss_value() {
    missed_ = true;
    r_.ignore_value();
  }

  // Reads with `f` what the exact route reads from a buffer, where nothing is
  // reported as undeclared.
  template <class F>
  void as_buffered(F&& f) {
    std::vector<std::string>* unknown = std::exchange(unknown_, nullptr);
    f();
    unknown_ = unknown;
  }

  // A value at the reader as the engine's rule for an untagged union's
  // alternatives (may_accept) sees it here: its kind by its first byte, a
  // string's text read ahead when the rule asks for it.
  class ValueAhead {
   public:
    explicit ValueAhead(FastTextSource& s) : s_(&s), c_(s.r_.parse_whitespace()) {}
    bool is_null() const { return c_ == 'n'; }
    bool is_bool() const { return c_ == 't' || c_ == 'f'; }
    bool is_number() const { return c_ == '-' || (c_ >= '0' && c_ <= '9'); }
    bool is_string() const { return c_ == '"'; }
    bool is_array() const { return c_ == '['; }
    bool is_object() const { return c_ == '{'; }
    std::string_view as_string() const {
      TextReader& r = s_->r_;
      TextReader::Mark mark = r.mark();
      r.eat();
      std::string_view text = r.parse_str(s_->scratch_);
      r.reset(mark);
      return text;
    }

   private:
    FastTextSource* s_;
    int c_;
  };

  struct TagAhead {
    bool found = false;
    std::string tag;
  };

  // A union's object looked through ahead of reading, up to its tag: the tag, or
  // none. Nothing where it is not an object or its tag not a string.
  std::optional<TagAhead> look_for_tag(std::string_view tag_key) {
    TextReader::Mark mark = r_.mark();
    std::optional<TagAhead> out;
    if (r_.parse_whitespace() == '{') {
      // The whole text's object ending in its tag, as with sorted keys: no need
      // to look through it.
      if (std::optional<std::string_view> last = r_.last_string_member(tag_key)) {
        out = TagAhead{true, std::string(*last)};
      } else {
        r_.eat();
        out.emplace();
        bool first = true;
        std::string_view key;
        while (r_.map_next_key(first, key, scratch_)) {
          bool is_tag = key == tag_key;
          r_.map_colon();
          if (!is_tag) {
            r_.ignore_value();
            continue;
          }
          // The entries after it need no look: a repeated tag is a miss.
          if (r_.parse_whitespace() == '"') {
            r_.eat();
            out->tag = r_.parse_str(scratch_);
            out->found = true;
          } else {
            out.reset();
          }
          break;
        }
      }
    }
    r_.reset(mark);
    return out;
  }

  // The entries of a union's object but its tag: the one looked up ahead is
  // passed over where met; another, or none met, is a miss.
  class VariantEntries : public Map {
   public:
    VariantEntries(FastTextSource& s, std::string_view tag, bool tag_ahead)
        : Map(s), fast_(s), tag_(tag), pending_(tag_ahead) {}
    bool next_key(std::string_view& key) {
      while (Map::next_key(key)) {
        if (key != tag_) return true;
        if (!pending_) fast_.missed_ = true;
        pending_ = false;
        fast_.r_.map_colon();
        fast_.r_.ignore_value();
      }
      if (pending_) fast_.missed_ = true;
      return false;
    }

   private:
    FastTextSource& fast_;
    std::string_view tag_;
    bool pending_;
  };

  // A tagged union's variant read from the entries of its object; false, with
  // nothing read, where its tag or variant does not allow it.
  template <class T>
  bool read_variant_straight(T& out) {
    static constexpr TagSpec spec = tag_spec<T>();
    std::optional<TagAhead> ahead = look_for_tag(tag_key<T>());
    if (!ahead) return false;
    size_t index = ahead->found ? spec.resolve(ahead->tag) : spec.default_index;
    if (index == spec.tags.size() && !(ahead->found && spec.has_fallback)) return false;
    using V = decltype(out.value);
    bool read = false;
    with_index<std::variant_size_v<V>>(index, [&](auto I) {
      using Alt = std::variant_alternative_t<I, V>;
      if constexpr (DirectVariant<Alt>) {
        Alt& alt = out.value.template emplace<I>();
        as_buffered([&] {
          r_.parse_whitespace();
          compound('{', [&] {
            VariantEntries rest(*this, tag_key<T>(), ahead->found);
            RecordVisitor<Alt>{alt}.visit_map(rest);
          });
        });
        if constexpr (requires { Alt::tag_member; }) alt.*(Alt::tag_member) = std::move(ahead->tag);
        read = true;
      }
    });
    return read;
  }

  // The alternative of `V` the exact route tries first on the value ahead: the
  // first its rule does not rule out, where the rule can tell; the count of
  // alternatives where only the whole value can.
  template <class V>
  static size_t first_alternative(const ValueAhead& ahead) {
    constexpr size_t n = std::variant_size_v<V>;
    size_t first = n;
    [&]<size_t... I>(std::index_sequence<I...>) {
      auto look = [&](size_t i, Accepts accepts) {
        if (accepts == Accepts::Yes) first = i;
        return accepts != Accepts::No;
      };
      (look(I, may_accept<std::variant_alternative_t<I, V>>(ahead)) || ...);
    }
    (std::make_index_sequence<n>{});
    return first;
  }

  // An untagged union's alternative read straight from the text: the one the
  // exact route tries first. Where it does not read, the exact route may take
  // another: the error ends the read as a miss. False, with nothing read, where
  // only the whole value can tell.
  template <class T>
  bool read_alternative_straight(T& out) {
    using V = decltype(out.value);
    size_t first = first_alternative<V>(ValueAhead(*this));
    if (first == std::variant_size_v<V>) return false;
    with_index<std::variant_size_v<V>>(
        first, [&](auto I) { as_buffered([&] { read(*this, out.value.template emplace<I>()); }); });
    return true;
  }

  bool missed_ = false;
};

static_assert(Source<FastTextSource>);

// Reads `out` straight from `text`: true where that gives what the exact route
// would; false for a miss, the undeclared keys it reported taken back.
template <class T>
bool read_text_fast(std::string_view text, T& out, std::vector<std::string>* unknown_paths) {
  size_t reported = unknown_paths ? unknown_paths->size() : 0;
  try {
    TextReader r(text);
    FastTextSource src(r, unknown_paths);
    read(src, out);
    r.end();
    if (!src.missed()) return true;
  } catch (JsonError&) {
    // The exact route gives the error, with its position.
  }
  if (unknown_paths) unknown_paths->resize(reported);
  return false;
}

}  // namespace vantorel

// The text route: a pull reader straight over the caller's UTF-8 buffer, with
// input order, duplicate keys failing, error positions and undeclared keys
// reported as paths.
#pragma once

#include "de/content_source.h"
#include "de/path.h"
#include "de/source.h"

namespace vantorel {

// ---------------------------------------------------------------------------
// JSON text.

class TextSource {
 public:
  // `Exact` is the text route itself. The fast modes read unions straight from the
  // text instead of buffering their entries; they give the same value wherever
  // they succeed, and the caller reads again in the exact route (or as a value)
  // when they fail, so errors stay those of that route.
  // `FastAsValue` stands for reading a value parsed from the text: repeated keys
  // and buffered entries follow that route's rules.
  enum class Mode : uint8_t { Exact, Fast, FastAsValue };
  // What the exact route would be reading at this point: the text itself (or,
  // reading as a value, that value), buffered content of a variant, or buffered
  // content by reference while an untagged union tries an alternative.
  enum class Within : uint8_t { Text, Variant, Untagged };

  TextSource(TextReader& r, std::vector<std::string>* unknown_paths, Mode mode = Mode::Exact)
      : r_(r), unknown_(unknown_paths), mode_(mode) {}

  TextReader& reader() { return r_; }
  bool fast() const { return mode_ != Mode::Exact; }

  // The first byte of the next value (EOF as TextReader::kEof).
  int peek_value() { return r_.parse_whitespace(); }

  // A union's object looked through ahead of reading, up to its tag: the tag, or
  // none. Nothing where it cannot be read that way at a glance (not an object, a
  // tag that is not a string): the union is then read as the exact route reads it.
  struct TagAhead {
    bool found = false;
    std::string tag;
  };
  std::optional<TagAhead> look_for_tag(std::string_view tag_key) {
    TextReader::Mark mark = r_.mark();
    std::optional<TagAhead> out;
    try {
      if (r_.parse_whitespace() == '{') {
        // The whole text's object ending in its tag, as with sorted keys: no
        // need to look through it.
        if (std::optional<std::string_view> last = r_.last_string_member(tag_key)) {
          r_.reset(mark);
          return TagAhead{true, std::string(*last)};
        }
        r_.eat();
        TagAhead ahead;
        bool first = true, not_string = false;
        std::string_view key;
        while (r_.map_next_key(first, key, scratch_)) {
          bool is_tag = key == tag_key;
          r_.map_colon();
          if (!is_tag) {
            r_.ignore_value();
          } else if (r_.parse_whitespace() != '"') {
            not_string = true;
            break;
          } else {
            r_.eat();
            ahead.tag = r_.parse_str(scratch_);
            ahead.found = true;
            // The entries after it need no look: a repeated tag fails the read itself.
            break;
          }
        }
        if (!not_string) out = std::move(ahead);
      }
    } catch (JsonError&) {
      out.reset();
    }
    r_.reset(mark);
    return out;
  }

  // Reads the entries of the object at the reader but its tag (passed over where
  // `tag_ahead`) with `visit(map)`, as a union's variant, following a parsed
  // value's rules where `as_value`; false, with the reader back where it was,
  // when that fails.
  template <class F>
  bool attempt_variant(std::string_view tag_key, bool tag_ahead, bool as_value, F&& visit) {
    return attempt(Within::Variant, [&] {
      as_value_ = as_value_ || as_value;
      r_.parse_whitespace();
      compound('{', [&] {
        Map m(*this, tag_key, true, tag_ahead);
        visit(m);
      });
    });
  }

  // Reads with `read_alt` in place of the buffered alternative an untagged union
  // would try first; false, with the reader back where it was, when that fails.
  template <class F>
  bool attempt_untagged(F&& read_alt) {
    return attempt(Within::Untagged, [&] { read_alt(*this); });
  }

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
  void buffer(JsonValue& out) { r_.parse_value(out, !as_value()); }

  class Map {
   public:
    explicit Map(TextSource& s) : s_(s) {}
    // The entries of an object but its tag, `tag`, which was read already (and
    // is passed over once where `tag_ahead`); the tag may not come again.
    Map(TextSource& s, std::string_view tag, bool first, bool tag_ahead)
        : s_(s), first_(first), tag_(tag), tag_ahead_(tag_ahead) {}
    bool next_key(std::string_view& key) {
      for (;;) {
        if (!s_.r_.map_next_key(first_, key_, s_.scratch_)) return false;
        if (tag_.empty() || key_ != tag_) break;
        if (!tag_ahead_) errors::duplicate_field(tag_);
        tag_ahead_ = false;
        s_.r_.map_colon();
        s_.r_.ignore_value();
      }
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
      if (s_.parses_skipped()) {
        JsonValue ignored;
        s_.r_.parse_value(ignored, true);
      } else {
        s_.r_.ignore_value();
      }
    }
    // A value that does not read leaves `out` at its initial value; it is
    // buffered first so that the text goes on after it either way.
    template <class T>
    bool value_lenient(T& out) {
      s_.r_.map_colon();
      JsonValue buffered;
      s_.r_.parse_value(buffered, !s_.as_value());
      try {
        s_.on_buffered(buffered, [&](auto& sub) { read(sub, out); });
        return true;
      } catch (JsonError&) {
        out = T{};
        return false;
      }
    }
    // An undeclared key kept whole (keys sorted, as opaque values are).
    void keep(JsonObject& kept) {
      s_.r_.map_colon();
      std::string k(key_);
      JsonValue v;
      s_.r_.parse_value(v, false);
      kept.emplace_back(std::move(k), std::move(v));
    }

   private:
    TextSource& s_;
    bool first_ = true;
    std::string_view tag_;
    bool tag_ahead_ = false;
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
  // text when met, the other entries are buffered in input order; where buffered
  // entries follow a parsed value's rules, the whole object is buffered so.
  TaggedParts read_tagged(std::string_view tag_key, std::string_view expecting,
                          const TagSpec& spec) {
    TaggedParts parts;
    int c = r_.parse_whitespace();
    if ((c == '{' || c == '[') && as_value()) {
      JsonValue whole;
      r_.parse_value(whole, false);
      parts = tagged_as_value(std::move(whole), tag_key, expecting, spec);
    } else if (c == '{') {
      compound('{', [&] {
        JsonObject rest;
        bool first = true, seen = false;
        std::string_view key;
        while (r_.map_next_key(first, key, scratch_)) {
          if (key == tag_key) {
            if (seen) errors::duplicate_field(tag_key);
            seen = true;
            r_.map_colon();
            parts.index = read_tag(spec, parts);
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
        parts.index = read_tag(spec, parts);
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
  bool as_value() const { return as_value_; }
  // Where the exact route would have parsed a skipped value whole (buffered
  // entries, or a value parsed from the text), its number and nesting limits
  // must fail here too.
  bool parses_skipped() const { return as_value_ || within_ != Within::Text; }

  // A union's variant, or an untagged union's alternative, read straight from the
  // text stands for buffered content: nothing inside it is reported as
  // undeclared, and an attempt that fails leaves the source as it was.
  struct Scope {
    Scope(TextSource& s, Within within)
        : s_(s),
          within_(std::exchange(s.within_, within)),
          as_value_(s.as_value_),
          unknown_(std::exchange(s.unknown_, nullptr)),
          path_(s.path_) {}
    ~Scope() {
      s_.within_ = within_;
      s_.as_value_ = as_value_;
      s_.unknown_ = unknown_;
      s_.path_ = path_;
    }
    TextSource& s_;
    Within within_;
    bool as_value_;
    std::vector<std::string>* unknown_;
    const PathNode* path_;
  };

  // Runs `f` on the source the exact route would read a value buffered here with:
  // by reference in an untagged alternative, as a parsed value on the text read as
  // one, buffered content otherwise.
  template <class F>
  decltype(auto) on_buffered(JsonValue& buffered, F&& f) {
    if (within_ == Within::Untagged) {
      ContentSource<Route::ContentRef, true> src(&buffered);
      return f(src);
    }
    if (as_value_ && within_ == Within::Text) {
      OwnedValueSource src(&buffered);
      return f(src);
    }
    BufferSource src(&buffered);
    return f(src);
  }

  // A union read as a value parsed from the text would be: keys sorted, the last
  // of repeated keys kept; inside a variant or an untagged union's alternative
  // the entries are buffered content.
  TaggedParts tagged_as_value(JsonValue whole, std::string_view tag_key, std::string_view expecting,
                              const TagSpec& spec) {
    if (whole.is_object()) sort_object_members(whole.as_object());
    return on_buffered(whole, [&](auto& src) { return src.read_tagged(tag_key, expecting, spec); });
  }

  // Runs `f` as the exact route's buffered reading at `within` would be; false,
  // with the source as it was, when that fails.
  template <class F>
  bool attempt(Within within, F&& f) {
    TextReader::Mark mark = r_.mark();
    try {
      Scope scope(*this, within);
      f();
      return true;
    } catch (JsonError&) {
      r_.reset(mark);
      return false;
    }
  }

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

  size_t read_tag(const TagSpec& spec, TaggedParts& parts) {
    int c = r_.parse_whitespace();
    if (c != '"') expect_value(c, "variant identifier");
    r_.eat();
    std::string_view s = r_.parse_str(scratch_);
    if (spec.keeps_tag) parts.tag = s;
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
  Mode mode_;
  Within within_ = Within::Text;
  // Buffered entries follow a parsed value's rules (keys sorted, the last of
  // repeated keys kept): in FastAsValue, and inside a union read as a value.
  bool as_value_ = mode_ == Mode::FastAsValue;
  const PathNode* path_ = nullptr;
  std::string scratch_;
};

}  // namespace vantorel

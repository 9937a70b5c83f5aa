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

// What the exact text route (TextSource, below) shares with the fast read
// (de/fast_read.h): scalars, records, lists and maps read from the text. `Self`
// says how an undeclared value is passed over (`skip_value`), how a lenient
// field is read (`read_lenient`), and reads settings and buffers unions.
template <class Self>
class TextSourceBase {
 public:
  TextSourceBase(TextReader& r, std::vector<std::string>* unknown_paths)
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
    f(self());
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

  class Map {
   public:
    explicit Map(TextSourceBase& s) : s_(s) {}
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
      read(s_.self(), out);
      s_.path_ = saved;
    }
    void skip() {
      s_.r_.map_colon();
      if (s_.unknown_) {
        PathNode node{s_.path_, PathNode::Kind::Key, key_};
        s_.unknown_->push_back(render_path(&node));
      }
      s_.self().skip_value();
    }
    // A value that does not read leaves `out` at its initial value.
    template <class T>
    bool value_lenient(T& out) {
      s_.r_.map_colon();
      return s_.self().read_lenient(out);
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
    TextSourceBase& s_;
    bool first_ = true;
    std::string_view key_;
    std::string key_buf_;
  };

  class Seq {
   public:
    explicit Seq(TextSourceBase& s) : s_(s) {}
    template <class T>
    bool next(T& out) {
      if (!s_.r_.seq_next(first_)) return false;
      PathNode node{s_.path_, PathNode::Kind::Index, {}, count_};
      const PathNode* saved = std::exchange(s_.path_, &node);
      read(s_.self(), out);
      s_.path_ = saved;
      ++count_;
      return true;
    }
    size_t count() const { return count_; }

   private:
    TextSourceBase& s_;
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
        read(self(), value);
        path_ = saved;
        out.insert_or_assign(std::move(k), std::move(value));
      }
    });
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }

  // A setting's string form, after its opening quote.
  size_t setting_index(std::span<const std::string_view> names) {
    r_.eat();
    return name_index(names, r_.parse_str(scratch_));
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

// The exact text route. A union's entries, and a lenient field's value, are
// buffered in input order and read as buffered content.
class TextSource : public TextSourceBase<TextSource> {
 public:
  using TextSourceBase::TextSourceBase;

  void buffer(JsonValue& out) { r_.parse_value(out, true); }

  void skip_value() { r_.ignore_value(); }

  template <class T>
  bool read_lenient(T& out) {
    // Buffered first, so that the text goes on after it either way.
    JsonValue buffered;
    r_.parse_value(buffered, true);
    try {
      BufferSource src(&buffered);
      read(src, out);
      return true;
    } catch (JsonError&) {
      out = T{};
      return false;
    }
  }

  // A string-valued setting: a name, or an object whose only key is a name
  // with null as its value.
  size_t read_setting(std::span<const std::string_view> names, bool = true) {
    int c = r_.parse_whitespace();
    if (c == '"') return setting_index(names);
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
    size_t index = setting_index(names);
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
    TaggedParts parts;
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
};

static_assert(ExactSource<TextSource>);

}  // namespace vantorel

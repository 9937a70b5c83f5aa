// A pull reader straight over the caller's UTF-8 text. Its error positions follow
// one rule: "error" marks the last byte consumed, "peek_error" the byte looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/value.h"

namespace vantorel {

struct ParsedNumber {
  enum class Kind : uint8_t { U64, I64, F64 } kind;
  uint64_t u = 0;
  int64_t i = 0;
  double d = 0;
  Unexpected unexpected() const {
    switch (kind) {
      case Kind::U64:
        return Unexpected::unsigned_int(u);
      case Kind::I64:
        return Unexpected::signed_int(i);
      default:
        return Unexpected::floating(d);
    }
  }
};

class TextReader {
 public:
  static constexpr int kEof = -1;
  static constexpr int kDepthLimit = 128;

  explicit TextReader(std::string_view text) : p_(text.data()), n_(text.size()) {}

  int peek() const { return i_ < n_ ? static_cast<unsigned char>(p_[i_]) : kEof; }
  void eat() { ++i_; }
  int next_char() { return i_ < n_ ? static_cast<unsigned char>(p_[i_++]) : kEof; }
  int parse_whitespace() {
    while (i_ < n_) {
      char c = p_[i_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
        ++i_;
      else
        return static_cast<unsigned char>(c);
    }
    return kEof;
  }
  size_t index() const { return i_; }

  // Where the object starting at the reader is the whole text and its last entry
  // is `key` holding a string without escapes: that string, found from the end.
  // Only a hint for valid text: the entry is read again, and checked, later.
  std::optional<std::string_view> last_string_member(std::string_view key) const;

  // Where the reader stands, to come back to after a failed attempt.
  struct Mark {
    size_t at;
    int depth;
  };
  Mark mark() const { return {i_, depth_}; }
  void reset(const Mark& m) {
    i_ = m.at;
    depth_ = m.depth;
  }

  JsonError error(errors::Syntax code) const;       // at the last byte consumed
  JsonError peek_error(errors::Syntax code) const;  // at the byte looked at
  // Gives a positionless error the reader's current position.
  void fix_position(JsonError& e) const;
  [[noreturn]] void fail(errors::Syntax code) const { throw error(code); }
  [[noreturn]] void fail_peek(errors::Syntax code) const { throw peek_error(code); }

  // After the opening quote. The view points into the text, or into `scratch`
  // when escapes had to be resolved.
  std::string_view parse_str(std::string& scratch);
  void ignore_str();
  // After the first byte of an identifier was consumed.
  void parse_ident(const char* rest);
  // The number starting at the current byte (a '-' not yet consumed).
  ParsedNumber parse_number();

  // Nesting: called before consuming '[' or '{'.
  void enter() {
    if (--depth_ == 0) fail_peek(errors::Syntax::RecursionLimitExceeded);
  }
  void leave() { ++depth_; }

  // Reads any value. `keep_order` keeps object entries in input order with
  // repeated keys (buffered content); otherwise keys are sorted and unique.
  void parse_value(JsonValue& out, bool keep_order);
  // Syntax check only; counts no nesting level. `as_parsed`: fails wherever
  // parse_value would (a number out of range, a lone surrogate, nesting past
  // the limit), still without building anything.
  void ignore_value(bool as_parsed = false);
  // Element and entry stepping of arrays and objects, after the opening byte.
  // `first` starts true. Returns false at the closing byte (not consumed).
  bool seq_next(bool& first);
  // Steps past the separator before the next entry of an array or object:
  // `close` at its end, else the entry's first byte.
  int next_entry(bool& first, int close, errors::Syntax eof, errors::Syntax no_comma);
  bool map_next_key(bool& first, std::string_view& key, std::string& scratch);
  void map_colon();
  // The closing byte of an array or object.
  void end_seq();
  void end_map();
  // Only whitespace may follow the top-level value.
  void end();

  // Error of a value of the wrong kind at the current byte: consumes the value's
  // scalar text as the reader would, then builds the invalid-type text.
  [[noreturn]] void peek_invalid_type(std::string_view expected);
  Unexpected peek_unexpected(std::string& scratch);

 private:
  void parse_escape(std::string& scratch);
  void parse_unicode_escape(std::string& scratch);
  uint16_t decode_hex_escape();
  void ignore_escape();
  void ignore_integer();
  void ignore_decimal();
  void ignore_exponent();
  void parse_value_inner(JsonValue& out, bool keep_order);

  const char* p_;
  size_t n_;
  size_t i_ = 0;
  int depth_ = kDepthLimit;
  std::string scratch_;
};

}  // namespace vantorel

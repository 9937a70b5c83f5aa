// Read and write errors of the JSON layer and of the typed reading engine.
// Every text a reader can produce is built here, on the error path only.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vantorel {

class JsonError : public std::exception {
 public:
  explicit JsonError(std::string text) : text_(std::move(text)) {}
  JsonError(std::string text, size_t line, size_t column)
      : text_(std::move(text)), line_(line), column_(column) {}

  const std::string& text() const { return text_; }
  // Line 0 means "no position": the error was found in an already parsed value.
  size_t line() const { return line_; }
  size_t column() const { return column_; }
  bool has_position() const { return line_ != 0; }
  void set_position(size_t line, size_t column) {
    line_ = line;
    column_ = column;
  }
  // "{text} at line {L} column {C}" when positioned, else the text alone.
  std::string display() const;
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
  size_t line_ = 0;
  size_t column_ = 0;
};

// What a reader met where it expected something else, as the error texts name it.
struct Unexpected {
  enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, Str, Seq, Map };
  Kind kind = Kind::Null;
  bool b = false;
  uint64_t u = 0;
  int64_t i = 0;
  double d = 0;
  std::string_view s;

  static Unexpected of(Kind k) {
    Unexpected u;
    u.kind = k;
    return u;
  }
  static Unexpected null() { return {}; }
  static Unexpected boolean(bool v) {
    auto u = of(Kind::Bool);
    u.b = v;
    return u;
  }
  static Unexpected unsigned_int(uint64_t v) {
    auto u = of(Kind::Unsigned);
    u.u = v;
    return u;
  }
  static Unexpected signed_int(int64_t v) {
    auto u = of(Kind::Signed);
    u.i = v;
    return u;
  }
  static Unexpected floating(double v) {
    auto u = of(Kind::Float);
    u.d = v;
    return u;
  }
  static Unexpected str(std::string_view v) {
    auto u = of(Kind::Str);
    u.s = v;
    return u;
  }
  static Unexpected seq() { return of(Kind::Seq); }
  static Unexpected map() { return of(Kind::Map); }

  std::string text() const;
};

namespace errors {

enum class Syntax : uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

std::string_view syntax_text(Syntax code);

// "one of `a`, `b`, `c`" / "`a` or `b`" / "`a`".
std::string name_list(std::span<const std::string_view> names);

[[noreturn]] void invalid_type(const Unexpected& found, std::string_view expected);
[[noreturn]] void invalid_value(const Unexpected& found, std::string_view expected);
[[noreturn]] void invalid_length(size_t len, std::string_view expected);
[[noreturn]] void unknown_variant(std::string_view name, std::span<const std::string_view> names);
[[noreturn]] void missing_field(std::string_view name);
[[noreturn]] void duplicate_field(std::string_view name);
[[noreturn]] void custom(std::string text);

// "struct Usage with 5 elements" / "... with 1 element".
std::string counted_name(std::string_view name, size_t n);
// "5 elements in sequence" / "1 element in sequence".
std::string in_sequence(size_t n);

}  // namespace errors
}  // namespace vantorel

/*
 * Reads JSON text byte by byte: it parses whole values into JsonValue, skips values either loosely
 * or as strictly as a parse, and provides the step calls a typed reader uses to walk arrays and
 * objects (seq_next, or map_next_key with map_colon, then end_seq, end_map and end). The cursor i_
 * moves through p_ up to n_. Every fault goes through fail or fail_peek, and a line and column are
 * computed only at that point, by rescanning the text from its start. Strings come back as views
 * into the input when they hold no escape and into a scratch buffer otherwise, so a returned
 * string lasts only until that buffer is reused.
 */
#include "json/text_reader.h"

#include <charconv>
#include <cmath>

#include "json/scan.h"

namespace vantorel {

using errors::Syntax;

namespace {
struct Position {
  size_t line, column;
};
Position position_of_index(const char* p, size_t i) {
  size_t line = 1, start = 0;
  for (size_t k = 0; k < i; ++k)
    if (p[k] == '\n') {
      ++line;
      start = k + 1;
    }
  return {line, i - start};
}
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
int hex_val(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// UTF-8 by range, one to four bytes: U+00E9 gives 0xC3 0xA9, and U+1F600 gives four bytes starting
// with 0xF0.
void push_utf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

JsonError TextReader::error(Syntax code) const {
  auto pos = position_of_index(p_, i_);
  return JsonError(std::string(errors::syntax_text(code)), pos.line, pos.column);
}

// Reports the position just past the cursor, clamped to the end, so a fault in a byte that was
// only peeked is placed as if that byte had been eaten.
JsonError TextReader::peek_error(Syntax code) const {
  auto pos = position_of_index(p_, i_ < n_ ? i_ + 1 : n_);
  return JsonError(std::string(errors::syntax_text(code)), pos.line, pos.column);
}

// An error that already has a position keeps it; one raised without a position, such as those from
// the errors helpers, gets the cursor at the point where it passes through here.
void TextReader::fix_position(JsonError& e) const {
  if (e.has_position()) return;
  auto pos = position_of_index(p_, i_);
  e.set_position(pos.line, pos.column);
}

// Runs after the opening quote has been eaten. With no backslash it returns a view of the input
// and leaves scratch untouched. At the first backslash scratch is cleared, and from then on each
// plain run and each decoded escape is appended to it, so the result views scratch; for a\tb"
// scratch ends up holding a, a tab, and b.
std::string_view TextReader::parse_str(std::string& scratch) {
  size_t start = i_;
  bool copied = false;
  for (;;) {
    i_ += find_string_special(p_ + i_, n_ - i_);
    if (i_ == n_) fail(Syntax::EofWhileParsingString);
    char c = p_[i_];
    if (c == '"') {
      if (!copied) {
        std::string_view s(p_ + start, i_ - start);
        ++i_;
        return s;
      }
      scratch.append(p_ + start, i_ - start);
      ++i_;
      return scratch;
    }
    if (c == '\\') {
      if (!copied) {
        scratch.clear();
        copied = true;
      }
      scratch.append(p_ + start, i_ - start);
      ++i_;
      parse_escape(scratch);
      start = i_;
      continue;
    }
    // Any other byte the scan stops at is a raw control character; the cursor steps past it first
    // so the reported column falls after it.
    ++i_;
    fail(Syntax::ControlCharacterWhileParsingString);
  }
}

void TextReader::parse_escape(std::string& scratch) {
  int ch = next_char();
  switch (ch) {
    case kEof:
      fail(Syntax::EofWhileParsingString);
    case '"':
      scratch += '"';
      break;
    case '\\':
      scratch += '\\';
      break;
    case '/':
      scratch += '/';
      break;
    case 'b':
      scratch += '\b';
      break;
    case 'f':
      scratch += '\f';
      break;
    case 'n':
      scratch += '\n';
      break;
    case 'r':
      scratch += '\r';
      break;
    case 't':
      scratch += '\t';
      break;
    case 'u':
      parse_unicode_escape(scratch);
      break;
    default:
      fail(Syntax::InvalidEscape);
  }
}

// With fewer than four bytes left, the cursor moves to the end so the EOF error points there. All
// four digits are read and eaten before the check, so a bad digit is reported after the whole
// group; masking with 15 keeps a -1 out of the shift, and that value is dropped anyway.
uint16_t TextReader::decode_hex_escape() {
  if (n_ - i_ < 4) {
    i_ = n_;
    fail(Syntax::EofWhileParsingString);
  }
  int v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_val(p_[i_ + k]);
    if (h < 0) ok = false;
    v = (v << 4) | (h & 15);
  }
  i_ += 4;
  if (!ok) fail(Syntax::InvalidEscape);
  return static_cast<uint16_t>(v);
}

void TextReader::parse_unicode_escape(std::string& scratch) {
  uint32_t n = decode_hex_escape();
  // A trailing surrogate with no leading one.
  if (n >= 0xDC00 && n <= 0xDFFF) fail(Syntax::LoneLeadingSurrogateInHexEscape);
  if (n < 0xD800 || n > 0xDBFF) {
    push_utf8(n, scratch);
    return;
  }
  if (peek() == kEof) fail(Syntax::EofWhileParsingString);
  // A byte other than the one expected is eaten before failing, so the position lands after it.
  if (peek() != '\\') {
    eat();
    fail(Syntax::UnexpectedEndOfHexEscape);
  }
  eat();
  if (peek() == kEof) fail(Syntax::EofWhileParsingString);
  if (peek() != 'u') {
    eat();
    fail(Syntax::UnexpectedEndOfHexEscape);
  }
  eat();
  uint32_t n2 = decode_hex_escape();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail(Syntax::LoneLeadingSurrogateInHexEscape);
  push_utf8((((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000, scratch);
}

// Uses the same scan as parse_str but copies nothing, for strings whose content is not needed.
void TextReader::ignore_str() {
  for (;;) {
    i_ += find_string_special(p_ + i_, n_ - i_);
    if (i_ == n_) fail(Syntax::EofWhileParsingString);
    char c = p_[i_++];
    if (c == '"') return;
    if (c == '\\') {
      ignore_escape();
      continue;
    }
    fail(Syntax::ControlCharacterWhileParsingString);
  }
}

void TextReader::ignore_escape() {
  int ch = next_char();
  switch (ch) {
    case kEof:
      fail(Syntax::EofWhileParsingString);
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return;
    // Any four hex digits: whether they make a valid code point is not checked here.
    case 'u':
      decode_hex_escape();
      return;
    default:
      fail(Syntax::InvalidEscape);
  }
}

// Matches the rest of a literal whose first letter was already eaten: "nul" at the end of input
// fails with EofWhileParsingValue, and "nulx" fails with ExpectedSomeIdent.
void TextReader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    int c = next_char();
    if (c == kEof) fail(Syntax::EofWhileParsingValue);
    if (c != static_cast<unsigned char>(*rest)) fail(Syntax::ExpectedSomeIdent);
  }
}

// Checks the number grammar and classifies the result. An integer with no fraction or exponent
// becomes U64 when non-negative and I64 when negative and in range; anything else, including
// integers too large for 64 bits, is converted as a double. "-0" becomes the double -0.0 so its
// sign survives.
ParsedNumber TextReader::parse_number() {
  size_t start = i_;
  bool positive = true;
  if (peek() == '-') {
    eat();
    positive = false;
  }
  int c = next_char();
  if (c == kEof) fail(Syntax::EofWhileParsingValue);
  uint64_t sig = 0;
  bool overflow = false;
  size_t int_digits = 0;
  if (c == '0') {
    if (is_digit(peek())) fail_peek(Syntax::InvalidNumber);
  } else if (c >= '1' && c <= '9') {
    sig = static_cast<uint64_t>(c - '0');
    int_digits = 1;
    while (is_digit(peek())) {
      uint64_t d = static_cast<uint64_t>(peek() - '0');
      // sig * 10 + d exceeds UINT64_MAX exactly when sig > (UINT64_MAX - d) / 10; for
      // 18446744073709551616 this trips at the final digit, and the number is then read as a
      // double.
      if (!overflow && (sig > (UINT64_MAX - d) / 10)) overflow = true;
      if (!overflow) sig = sig * 10 + d;
      ++int_digits;
      eat();
    }
  } else {
    fail(Syntax::InvalidNumber);
  }
  bool is_float = overflow;
  int leading_frac_zeros = 0;
  bool nonzero_frac = false;
  if (peek() == '.') {
    is_float = true;
    eat();
    bool any = false;
    while (is_digit(peek())) {
      if (!nonzero_frac) {
        if (peek() == '0')
          ++leading_frac_zeros;
        else
          nonzero_frac = true;
      }
      any = true;
      eat();
    }
    if (!any) fail_peek(peek() == kEof ? Syntax::EofWhileParsingValue : Syntax::InvalidNumber);
  }
  long long exp = 0;
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    eat();
    bool neg_exp = false;
    if (peek() == '+' || peek() == '-') {
      neg_exp = peek() == '-';
      eat();
    }
    int d = next_char();
    if (d == kEof) fail(Syntax::EofWhileParsingValue);
    if (!is_digit(d)) fail(Syntax::InvalidNumber);
    exp = d - '0';
    while (is_digit(peek())) {
      // Growth stops past a billion, far beyond any double exponent, so a long run of exponent
      // digits cannot overflow exp.
      if (exp < 1000000000) exp = exp * 10 + (peek() - '0');
      eat();
    }
    if (neg_exp) exp = -exp;
  }
  ParsedNumber n{};
  if (!is_float) {
    if (positive) {
      n.kind = ParsedNumber::Kind::U64;
      n.u = sig;
      return n;
    }
    if (sig == 0) {
      n.kind = ParsedNumber::Kind::F64;
      n.d = -0.0;
      return n;
    }
    // Magnitudes up to 2^63 still fit once negated: -9223372036854775808 becomes INT64_MIN, while
    // -9223372036854775809 falls through to a double.
    if (sig <= static_cast<uint64_t>(INT64_MAX) + 1) {
      n.kind = ParsedNumber::Kind::I64;
      n.i = static_cast<int64_t>(0 - sig);
      return n;
    }
  }
  n.kind = ParsedNumber::Kind::F64;
  // The sign is skipped here and applied afterwards, so a negative number that underflows yields
  // -0.0.
  const char* first = p_ + start + (positive ? 0 : 1);
  double v = 0;
  auto res = std::from_chars(first, p_ + i_, v);
  if (res.ec == std::errc::result_out_of_range) {
    // Which way it left the range: the decimal exponent of the first significant digit.
    long long e10 = int_digits > 0 ? static_cast<long long>(int_digits) + exp
                                   : (nonzero_frac ? -leading_frac_zeros + exp : -1);
    // For 1e400, int_digits 1 plus exp 400 gives 401, which fails. For 1e-400 it gives -399 and
    // the value becomes zero. For 0.001e-400, two leading fraction zeros give -402.
    if (e10 > 0) fail(Syntax::NumberOutOfRange);
    v = 0.0;
  }
  n.d = positive ? v : -v;
  return n;
}

// Checks the integer grammar without building a value, then hands off to ignore_decimal or
// ignore_exponent; the caller has already eaten any minus sign.
void TextReader::ignore_integer() {
  int c = next_char();
  if (c == '0') {
    if (is_digit(peek())) fail_peek(Syntax::InvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) eat();
  } else {
    fail(Syntax::InvalidNumber);
  }
  if (peek() == '.')
    ignore_decimal();
  else if (peek() == 'e' || peek() == 'E')
    ignore_exponent();
}

void TextReader::ignore_decimal() {
  eat();
  bool any = false;
  while (is_digit(peek())) {
    eat();
    any = true;
  }
  if (!any) fail_peek(Syntax::InvalidNumber);
  if (peek() == 'e' || peek() == 'E') ignore_exponent();
}

void TextReader::ignore_exponent() {
  eat();
  if (peek() == '+' || peek() == '-') eat();
  int c = next_char();
  if (!is_digit(c)) fail(Syntax::InvalidNumber);
  while (is_digit(peek())) eat();
}

// Skips exactly one value without recursion. With as_parsed it rejects what parse_value would:
// strings decode their escapes into scratch_, numbers go through parse_number so out-of-range
// magnitudes fail, and depth_ bounds the open brackets. Without it, strings and numbers are only
// checked for form.
void TextReader::ignore_value(bool as_parsed) {
  // An explicit stack of open brackets: nesting under a skipped key is unbounded,
  // but for a check as strict as a parse.
  std::string stack;
  for (;;) {
    int c = parse_whitespace();
    bool opened = false;
    switch (c) {
      case kEof:
        fail_peek(Syntax::EofWhileParsingValue);
      case 'n':
        eat();
        parse_ident("ull");
        break;
      case 't':
        eat();
        parse_ident("rue");
        break;
      case 'f':
        eat();
        parse_ident("alse");
        break;
      case '"':
        eat();
        if (as_parsed)
          parse_str(scratch_);
        else
          ignore_str();
        break;
      case '[':
      case '{':
        if (as_parsed && static_cast<int>(stack.size()) + 1 >= depth_)
          fail_peek(Syntax::RecursionLimitExceeded);
        eat();
        stack += static_cast<char>(c);
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (as_parsed) {
            parse_number();
          } else {
            if (c == '-') eat();
            ignore_integer();
          }
          break;
        }
        fail_peek(Syntax::ExpectedSomeValue);
    }
    // After a value (or an opening bracket): close what is finished.
    bool accept_comma = !opened;
    for (;;) {
      if (stack.empty()) return;
      char frame = stack.back();
      int d = parse_whitespace();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (d == kEof)
        fail_peek(frame == '[' ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject);
      if (accept_comma)
        fail_peek(frame == '[' ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd);
      break;
    }
    // Inside an object, each entry, whether first or after a comma, starts with its key and colon,
    // which are read here so the next turn reads the member's value.
    if (stack.back() == '{') {
      int d = parse_whitespace();
      if (d == '"')
        eat();
      else if (d == kEof)
        fail_peek(Syntax::EofWhileParsingObject);
      else
        fail_peek(Syntax::KeyMustBeAString);
      if (as_parsed)
        parse_str(scratch_);
      else
        ignore_str();
      d = parse_whitespace();
      if (d == ':')
        eat();
      else if (d == kEof)
        fail_peek(Syntax::EofWhileParsingObject);
      else
        fail_peek(Syntax::ExpectedColon);
    }
  }
}

// Shared by seq_next and map_next_key, with first held by the caller across calls. It returns the
// closer without eating it, or the first byte of the next entry after eating the separating comma.
// The first entry must come without a comma and every later one needs one; a comma right before
// the closer, as in [1,], is TrailingComma.
int TextReader::next_entry(bool& first, int close, Syntax eof, Syntax no_comma) {
  int c = parse_whitespace();
  if (c == close) return close;
  if (c == ',' && !first) {
    eat();
    c = parse_whitespace();
  } else if (c == kEof) {
    fail_peek(eof);
  } else if (first) {
    first = false;
  } else {
    fail_peek(no_comma);
  }
  if (c == close) fail_peek(Syntax::TrailingComma);
  return c;
}

bool TextReader::seq_next(bool& first) {
  int c = next_entry(first, ']', Syntax::EofWhileParsingList, Syntax::ExpectedListCommaOrEnd);
  if (c == ']') return false;
  // The input may end right after a comma, which is reported as EOF while parsing a value.
  if (c == kEof) fail_peek(Syntax::EofWhileParsingValue);
  return true;
}

bool TextReader::map_next_key(bool& first, std::string_view& key, std::string& scratch) {
  int c = next_entry(first, '}', Syntax::EofWhileParsingObject, Syntax::ExpectedObjectCommaOrEnd);
  if (c == '}') return false;
  if (c == '"') {
    eat();
    key = parse_str(scratch);
    return true;
  }
  if (c == kEof) fail_peek(Syntax::EofWhileParsingValue);
  fail_peek(Syntax::KeyMustBeAString);
}

void TextReader::map_colon() {
  int c = parse_whitespace();
  if (c == ':') {
    eat();
    return;
  }
  fail_peek(c == kEof ? Syntax::EofWhileParsingObject : Syntax::ExpectedColon);
}

// Closes a sequence whose reader has taken all the elements it wants: another element gives
// TrailingCharacters, and a comma followed by ] gives TrailingComma.
void TextReader::end_seq() {
  int c = parse_whitespace();
  if (c == ']') {
    eat();
    return;
  }
  if (c == ',') {
    eat();
    fail_peek(parse_whitespace() == ']' ? Syntax::TrailingComma : Syntax::TrailingCharacters);
  }
  fail_peek(c == kEof ? Syntax::EofWhileParsingList : Syntax::TrailingCharacters);
}

void TextReader::end_map() {
  int c = parse_whitespace();
  if (c == '}') {
    eat();
    return;
  }
  fail_peek(c == kEof ? Syntax::EofWhileParsingObject : Syntax::TrailingCharacters);
}

void TextReader::end() {
  if (parse_whitespace() != kEof) fail_peek(Syntax::TrailingCharacters);
}

// Reads just enough of the value at the cursor to name it in a type error; containers are not
// entered, so the cursor stays on their bracket.
Unexpected TextReader::peek_unexpected(std::string& scratch) {
  int c = peek();
  switch (c) {
    case 'n':
      eat();
      parse_ident("ull");
      return Unexpected::null();
    case 't':
      eat();
      parse_ident("rue");
      return Unexpected::boolean(true);
    case 'f':
      eat();
      parse_ident("alse");
      return Unexpected::boolean(false);
    case '"':
      eat();
      return Unexpected::str(parse_str(scratch));
    case '[':
      return Unexpected::seq();
    case '{':
      return Unexpected::map();
    default:
      if (c == '-' || is_digit(c)) return parse_number().unexpected();
      fail_peek(Syntax::ExpectedSomeValue);
  }
}

void TextReader::peek_invalid_type(std::string_view expected) {
  // A local buffer is used because the string in u may view it, and it must last until the message
  // is built.
  std::string scratch;
  Unexpected u = peek_unexpected(scratch);
  JsonError e("invalid type: " + u.text() + ", expected " + std::string(expected));
  fix_position(e);
  throw e;
}

void TextReader::parse_value(JsonValue& out, bool keep_order) {
  try {
    parse_value_inner(out, keep_order);
  } catch (JsonError& e) {
    fix_position(e);
    throw;
  }
}

void TextReader::parse_value_inner(JsonValue& out, bool keep_order) {
  int c = parse_whitespace();
  switch (c) {
    case kEof:
      fail_peek(Syntax::EofWhileParsingValue);
    case 'n':
      eat();
      parse_ident("ull");
      out = JsonValue();
      return;
    case 't':
      eat();
      parse_ident("rue");
      out = JsonValue(true);
      return;
    case 'f':
      eat();
      parse_ident("alse");
      out = JsonValue(false);
      return;
    case '"': {
      eat();
      // Copied because parse_str returns a view into the input or into scratch_, and the next
      // string may overwrite scratch_.
      out = JsonValue(std::string(parse_str(scratch_)));
      return;
    }
    case '[': {
      enter();
      eat();
      JsonArray arr;
      bool first = true;
      while (seq_next(first)) {
        arr.emplace_back();
        parse_value_inner(arr.back(), keep_order);
      }
      leave();
      end_seq();
      out = JsonValue(std::move(arr));
      return;
    }
    case '{': {
      enter();
      eat();
      JsonObject obj;
      obj.reserve(4);
      bool first = true;
      std::string_view key;
      while (map_next_key(first, key, scratch_)) {
        // Copied before the value is parsed, because key may view scratch_ and a string value with
        // escapes overwrites it.
        std::string k(key);
        map_colon();
        obj.emplace_back(std::move(k), JsonValue());
        parse_value_inner(obj.back().second, keep_order);
      }
      leave();
      end_map();
      if (!keep_order) sort_object_members(obj);
      out = JsonValue(std::move(obj));
      return;
    }
    default:
      if (c == '-' || is_digit(c)) {
        ParsedNumber n = parse_number();
        switch (n.kind) {
          case ParsedNumber::Kind::U64:
            out = JsonValue(n.u);
            break;
          case ParsedNumber::Kind::I64:
            out = JsonValue::signed_int(n.i);
            break;
          case ParsedNumber::Kind::F64:
            out = JsonValue(n.d);
            break;
        }
        return;
      }
      fail_peek(Syntax::ExpectedSomeValue);
  }
}

// Without parsing, looks at the tail of a top-level object for a final member "key":"value"
// preceded by a comma, with neither string holding a backslash, and returns a view of the value.
// Only the leading whitespace, the cursor's brace and these tail bytes are checked. With key type,
// {"a":1,"type":"x"} gives x, while {"type":"x"} gives nothing because no comma comes before the
// member.
std::optional<std::string_view> TextReader::last_string_member(std::string_view key) const {
  auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  // Only the top-level value, standing at its opening brace.
  if (depth_ != kDepthLimit || i_ >= n_ || p_[i_] != '{') return std::nullopt;
  for (size_t k = 0; k < i_; ++k)
    if (!is_space(p_[k])) return std::nullopt;
  size_t end = n_;
  while (end > i_ && is_space(p_[end - 1])) --end;
  // Steps back over a string without escapes ending just before `at`: its start.
  auto string_before = [&](size_t at) -> std::optional<size_t> {
    // The string must end right before at, and its opening quote must lie after the brace; a
    // backslash anywhere inside it yields nothing.
    if (at <= i_ + 1 || p_[at - 1] != '"') return std::nullopt;
    size_t q = at - 1;
    while (q > i_ && p_[q - 1] != '"') {
      if (p_[q - 1] == '\\') return std::nullopt;
      --q;
    }
    if (q <= i_ + 1) return std::nullopt;
    return q - 1;
  };
  auto skip_back = [&](size_t at) {
    while (at > i_ && is_space(p_[at - 1])) --at;
    return at;
  };
  if (end <= i_ + 1 || p_[end - 1] != '}') return std::nullopt;
  size_t at = skip_back(end - 1);
  std::optional<size_t> value_start = string_before(at);
  if (!value_start) return std::nullopt;
  std::string_view value(p_ + *value_start + 1, at - *value_start - 2);
  at = skip_back(*value_start);
  if (at <= i_ || p_[at - 1] != ':') return std::nullopt;
  at = skip_back(at - 1);
  std::optional<size_t> key_start = string_before(at);
  if (!key_start || std::string_view(p_ + *key_start + 1, at - *key_start - 2) != key)
    return std::nullopt;
  at = skip_back(*key_start);
  if (at <= i_ || p_[at - 1] != ',') return std::nullopt;
  return value;
}

JsonValue parse_json_value(std::string_view text) {
  TextReader r(text);
  JsonValue v;
  r.parse_value(v, false);
  r.end();
  return v;
}

}  // namespace vantorel

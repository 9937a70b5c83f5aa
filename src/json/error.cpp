/*
 * Builds the text of every JSON error and throws the typed reader's errors. Each errors:: helper
 * builds one message from fixed words, the value that was met and the expected form, then throws a
 * JsonError with no position; a reader that knows where it stood can attach one later.
 * Unexpected::text names the value that was met, quoting strings through debug_quoted so control
 * bytes stay visible. display appends the position only when one was set.
 */
#include "json/error.h"

#include "json/writer.h"

namespace vantorel {

std::string JsonError::display() const {
  if (!has_position()) return text_;
  return text_ + " at line " + std::to_string(line_) + " column " + std::to_string(column_);
}

namespace {
// A string shown inside a data error: quoted, with quotes, backslashes and
// control characters escaped.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  static const char* hex = "0123456789abcdef";
  // Bytes are taken as unsigned, so those at 0x80 and above fall to the default branch unchanged
  // and UTF-8 sequences stay whole.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 15];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}
}  // namespace

// Only the field that matches kind is read; the factory functions leave every other field at its
// default.
std::string Unexpected::text() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return b ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned:
      return "integer `" + std::to_string(u) + "`";
    case Kind::Signed:
      return "integer `" + std::to_string(i) + "`";
    case Kind::Float:
      return "floating point `" + double_text(d) + "`";
    case Kind::Str:
      return "string " + debug_quoted(s);
    case Kind::Seq:
      return "sequence";
    case Kind::Map:
      return "map";
  }
  // Every named kind returns inside the switch; this line covers a kind value outside them.
  return "";
}

namespace errors {

std::string_view syntax_text(Syntax code) {
  switch (code) {
    case Syntax::EofWhileParsingList:
      return "EOF while parsing a list";
    case Syntax::EofWhileParsingObject:
      return "EOF while parsing an object";
    case Syntax::EofWhileParsingString:
      return "EOF while parsing a string";
    case Syntax::EofWhileParsingValue:
      return "EOF while parsing a value";
    case Syntax::ExpectedColon:
      return "expected `:`";
    case Syntax::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case Syntax::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case Syntax::ExpectedSomeIdent:
      return "expected ident";
    case Syntax::ExpectedSomeValue:
      return "expected value";
    case Syntax::InvalidEscape:
      return "invalid escape";
    case Syntax::InvalidNumber:
      return "invalid number";
    case Syntax::NumberOutOfRange:
      return "number out of range";
    case Syntax::InvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case Syntax::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::KeyMustBeAString:
      return "key must be a string";
    case Syntax::LoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case Syntax::TrailingComma:
      return "trailing comma";
    case Syntax::TrailingCharacters:
      return "trailing characters";
    case Syntax::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Syntax::RecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  return "";
}

// An empty list still yields a phrase, so unknown_variant reads "expected there are no variants";
// three or more names are joined by commas only, with no final "or".
std::string name_list(std::span<const std::string_view> names) {
  auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  switch (names.size()) {
    case 0:
      return "there are no variants";
    case 1:
      return quoted(names[0]);
    case 2:
      return quoted(names[0]) + " or " + quoted(names[1]);
    default: {
      std::string out = "one of ";
      for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += quoted(names[i]);
      }
      return out;
    }
  }
}

// Each of these throws a JsonError without a position; the text reader's fix_position fills in its
// cursor when such an error passes through parse_value.
void invalid_type(const Unexpected& found, std::string_view expected) {
  throw JsonError("invalid type: " + found.text() + ", expected " + std::string(expected));
}
void invalid_value(const Unexpected& found, std::string_view expected) {
  throw JsonError("invalid value: " + found.text() + ", expected " + std::string(expected));
}
void invalid_length(size_t len, std::string_view expected) {
  throw JsonError("invalid length " + std::to_string(len) + ", expected " + std::string(expected));
}
void unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  throw JsonError("unknown variant `" + std::string(name) + "`, expected " + name_list(names));
}
void missing_field(std::string_view name) {
  throw JsonError("missing field `" + std::string(name) + "`");
}
void duplicate_field(std::string_view name) {
  throw JsonError("duplicate field `" + std::string(name) + "`");
}
void custom(std::string text) { throw JsonError(std::move(text)); }

// Only a count of exactly one takes the singular, so zero gives "with 0 elements".
std::string counted_name(std::string_view name, size_t n) {
  return std::string(name) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}
std::string in_sequence(size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace errors
}  // namespace vantorel

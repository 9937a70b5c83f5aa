/*
 * Turns a JsonValue into compact JSON text, appended to one output string. write_json recurses
 * over the value's kind. It hands doubles to write_double and strings and keys to
 * write_json_string. to_json_text only reserves space and calls write_json.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "json/scan.h"

namespace vantorel {

void write_double(double d, std::string& out) {
  // NaN and infinities have no JSON form, so they are written as null.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Zero keeps its sign and a ".0", so it still reads as a double.
  if (d == 0) {
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX.
  char buf[64];
  // Scientific form with no precision gives the shortest digits that round-trip, e.g. 1234.5 gives
  // "1.2345e+03", so digits "12345" and exp 3.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);
  bool negative = sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  size_t epos = sci.find('e');
  std::string digits;
  digits.reserve(20);
  for (size_t i = 0; i < epos; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp = 0;
  // The '+' is skipped because from_chars does not accept a leading plus sign.
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exp);

  if (negative) out += '-';
  if (exp >= -5 && exp <= 15) {
    if (exp >= 0) {
      // With digits "12345" and exp 3, int_len is 4 and the output is "1234.5". With 1e3, digits
      // "1" is padded to "1000.0".
      size_t int_len = static_cast<size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      // For 2.5e-3, the output is "0." plus exp-1 = 2 zeros plus "25", giving "0.0025".
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside -5..15 the output stays scientific without exponent padding, e.g. 1e20 gives "1e+20"
  // and 1.5e-7 gives "1.5e-7".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exp < 0 ? "e-" : "e+";
  out += std::to_string(exp < 0 ? -exp : exp);
}

std::string double_text(double d) {
  std::string s;
  write_double(d, s);
  return s;
}

void write_json_string(std::string_view s, std::string& out) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t start = 0;
  for (;;) {
    // Each step copies the plain run before the next special byte. The loop ends once the search
    // reaches the end of s.
    size_t i = start + find_string_special(s.data() + start, s.size() - start);
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    out.append(s.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

void write_json(const JsonValue& v, std::string& out) {
  switch (v.kind()) {
    case JsonValue::Kind::Null:
      out += "null";
      break;
    case JsonValue::Kind::Bool:
      out += v.as_bool() ? "true" : "false";
      break;
    case JsonValue::Kind::U64: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_u64());
      out.append(buf, r.ptr - buf);
      break;
    }
    case JsonValue::Kind::I64: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_i64());
      out.append(buf, r.ptr - buf);
      break;
    }
    case JsonValue::Kind::F64:
      write_double(v.as_f64(), out);
      break;
    case JsonValue::Kind::String:
      write_json_string(v.as_string(), out);
      break;
    case JsonValue::Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.as_array()) {
        if (!first) out += ',';
        first = false;
        write_json(e, out);
      }
      out += ']';
      break;
    }
    case JsonValue::Kind::Object: {
      out += '{';
      bool first = true;
      // Entries are written in stored order, with no sorting or dropping of repeats at this point.
      for (const auto& [k, e] : v.as_object()) {
        if (!first) out += ',';
        first = false;
        write_json_string(k, out);
        out += ':';
        write_json(e, out);
      }
      out += '}';
      break;
    }
  }
}

std::string to_json_text(const JsonValue& value, size_t size_hint) {
  std::string out;
  out.reserve(size_hint);
  write_json(value, out);
  return out;
}

}  // namespace vantorel

/*
 * Converts between bytes and padded base64, and checks UTF-8 for being well formed. The encoder
 * packs each three bytes into a 24-bit number and emits four 6-bit digits, padding the last group.
 * The decoder runs the other way: base64_digit gives each digit's value, six bits are shifted in
 * per digit, and a byte is taken out whenever eight are held.
 */
#include "convert/base64.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

void append_base64(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four digits for each started group of three bytes, so 4 bytes reserve (4+2)/3*4 = 8.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += kDigits[n >> 6 & 63];
    out += kDigits[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // One leftover byte 0x4D gives n>>18 = 19 and n>>12&63 = 16, so it is written as "TQ==".
  uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
  out += kDigits[n >> 18 & 63];
  out += kDigits[n >> 12 & 63];
  out += rest == 2 ? kDigits[n >> 6 & 63] : '=';
  out += '=';
}

namespace {

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // Lead bytes C0, C1 and F5 and above fall to the else and are refused; E0, ED, F0 and F4
    // narrow the second byte's range.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The length check comes first, so a sequence cut off at the end is refused before any byte
    // past the text is read.
    if (text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k)
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> bytes_from_base64(std::string_view data, size_t limit) {
  if (data.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < data.size() && data[data.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(std::min(data.size() / 4 * 3, limit));
  uint32_t bits = 0;
  int count = 0;
  for (char c : data.substr(0, data.size() - padding)) {
    int digit = base64_digit(c);
    if (digit < 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Past `limit` the loop keeps going without appending, so a bad digit anywhere still gives
      // nullopt. For example, "TQ" gives 19 then 16, which is 1232 held in 12 bits; count drops to
      // 4, and 1232>>4 is 0x4D.
      if (out.size() < limit) out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

}  // namespace vantorel

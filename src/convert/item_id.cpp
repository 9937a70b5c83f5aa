/*
 * Derives stable item ids from a seed, a kind, an output index and an optional extra by hashing
 * them with SHA-256 and printing the start of the digest in hex after a short kind prefix.
 * ItemIdSeed absorbs the seed once and copies that hash state for each id. generated_item_id is
 * the one-shot form of the same derivation, so both give equal ids for equal inputs.
 */
#include "convert/item_id.h"

namespace vantorel {
namespace {

// Counted in hex digits, so 50 digits use 25 of the 32 digest bytes; an id of kind FunctionCall is
// "fc_" plus 50 digits, 53 characters in all.
constexpr size_t kIdHexDigits = 50;

}  // namespace

std::string_view item_id_prefix(ItemIdKind kind) {
  switch (kind) {
    case ItemIdKind::Message:
      return "msg";
    case ItemIdKind::Reasoning:
      return "rs";
    case ItemIdKind::FunctionCall:
      return "fc";
    case ItemIdKind::CustomToolCall:
      return "ctc";
  }
  // Reached only for a value outside the four enumerators, which then gets the message prefix.
  return "msg";
}

std::string_view item_id_kind_text(ItemIdKind kind) {
  switch (kind) {
    case ItemIdKind::Message:
      return "message";
    case ItemIdKind::Reasoning:
      return "reasoning";
    case ItemIdKind::FunctionCall:
      return "function_call";
    case ItemIdKind::CustomToolCall:
      return "custom_tool_call";
  }
  return "message";
}

void append_hex_digits(std::string& out, const uint8_t* bytes, size_t len) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Sized once and filled in place: ids are made for every converted item.
  size_t at = out.size();
  out.resize(at + 2 * len);
  char* p = out.data() + at;
  for (size_t i = 0; i < len; ++i) {
    *p++ = kDigits[bytes[i] >> 4];
    *p++ = kDigits[bytes[i] & 0x0F];
  }
}

std::string generated_item_id(std::string_view seed, ItemIdKind kind, uint64_t index,
                              const std::optional<std::string_view>& extra) {
  return ItemIdSeed(seed).id(kind, index, extra);
}

ItemIdSeed::ItemIdSeed(std::string_view seed) {
  static constexpr uint8_t kZero = 0x00;
  after_seed_.update(seed);
  after_seed_.update(&kZero, 1);
}

std::string ItemIdSeed::id(ItemIdKind kind, uint64_t index,
                           const std::optional<std::string_view>& extra) const {
  static constexpr uint8_t kZero = 0x00;
  static constexpr uint8_t kOne = 0x01;
  const std::string_view prefix = item_id_prefix(kind);

  uint8_t index_le[8];
  // A fixed width keeps indexes apart by position: 1 hashes as 01 00 00 00 00 00 00 00 and 256 as
  // 00 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) index_le[i] = static_cast<uint8_t>(index >> (8 * i));

  // Fed piece by piece so no preimage buffer is built.
  Sha256 hash = after_seed_;
  // The copy above leaves after_seed_ at the seed-only state, so id() can stay const and one
  // ItemIdSeed yields any number of ids.
  hash.update(prefix);
  hash.update(&kZero, 1);
  hash.update(index_le, sizeof(index_le));
  hash.update(&kZero, 1);
  hash.update(item_id_kind_text(kind));
  hash.update(&kZero, 1);
  if (extra) {
    hash.update(&kOne, 1);
    hash.update(*extra);
  } else {
    hash.update(&kZero, 1);
  }
  const std::array<uint8_t, 32> digest = hash.finish();

  std::string id;
  id.reserve(prefix.size() + 1 + kIdHexDigits);
  id.append(prefix);
  id.push_back('_');
  append_hex_digits(id, digest.data(), kIdHexDigits / 2);
  return id;
}

}  // namespace vantorel

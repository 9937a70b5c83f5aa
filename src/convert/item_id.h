#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/sha256.h"

namespace vantorel {

enum class ItemIdKind { Message, Reasoning, FunctionCall, CustomToolCall };

// "msg", "rs", "fc", "ctc".
std::string_view item_id_prefix(ItemIdKind kind);
// "message", "reasoning", "function_call", "custom_tool_call".
std::string_view item_id_kind_text(ItemIdKind kind);

// Appends two lowercase hex digits per byte, high nibble first.
void append_hex_digits(std::string& out, const uint8_t* bytes, size_t len);

// Deterministic id "<prefix>_<50 hex digits>" so the same input always yields the same ids.
// The digest covers seed, prefix, index (8 bytes little-endian) and kind text, each followed by
// 0x00, then 0x01 + extra when an extra is given, else 0x00; an empty extra differs from none.
std::string generated_item_id(std::string_view seed, ItemIdKind kind, uint64_t index,
                              const std::optional<std::string_view>& extra);

// The ids above for one seed: the seed is hashed once, and every id goes on from
// there, so a long response id costs once per response rather than once per item.
class ItemIdSeed {
 public:
  explicit ItemIdSeed(std::string_view seed = {});
  std::string id(ItemIdKind kind, uint64_t index,
                 const std::optional<std::string_view>& extra) const;

 private:
  Sha256 after_seed_;
};

}  // namespace vantorel

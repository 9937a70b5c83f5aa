/*
 * Checks the SHA-256 digest against known input/digest pairs on every compress routine the build
 * offers, checks that feeding data in pieces gives the one-shot digest, and checks that the SHA
 * extension routine agrees with the portable one. It then checks generated item ids: each must
 * equal its kind's prefix, an underscore and the first 50 hex digits of the hash of a preimage,
 * and id_preimage rebuilds that preimage here without calling generated_item_id. The small helpers
 * below feed all of these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/item_id.h"
#include "convert/sha256.h"

namespace vantorel {
namespace {

std::string hex_of(const std::array<uint8_t, 32>& digest) {
  std::string out;
  append_hex_digits(out, digest.data(), digest.size());
  return out;
}

// The compress routine is a parameter so that one input can be run through each path in turn;
// sha256_compress is the default.
std::string sha256_hex(std::string_view data, Sha256CompressFn compress = &sha256_compress) {
  Sha256 hash(compress);
  hash.update(data);
  return hex_of(hash.finish());
}

// Seeded, so a failing input can be rebuilt exactly; each byte is the low 8 bits of one mt19937
// output.
std::string random_bytes(size_t len, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out(len, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// The portable and default routines are always tested; sha256_compress_shani is added only when
// sha256_accelerated_available reports support.
std::vector<Sha256CompressFn> available_paths() {
  std::vector<Sha256CompressFn> paths = {&sha256_compress_portable, &sha256_compress};
  if (sha256_accelerated_available()) paths.push_back(&sha256_compress_shani);
  return paths;
}

TEST(Sha256, FipsVectorsOnEveryPath) {
  struct Case {
    std::string input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (Sha256CompressFn path : available_paths()) {
    for (const Case& c : cases) {
      EXPECT_EQ(sha256_hex(c.input, path), c.expected) << "input length " << c.input.size();
    }
  }
}

TEST(Sha256, ChunkedUpdatesMatchOneShot) {
  const std::string data = random_bytes(3000, 7);
  const std::string expected = sha256_hex(data);
  // These sizes fall just below, on and just above the 64-byte block and twice it, so the buffer
  // is left partly full between updates.
  for (size_t chunk : {1, 3, 55, 63, 64, 65, 127, 1000}) {
    Sha256 hash;
    // A zero-length update with a null pointer must change nothing.
    hash.update(nullptr, 0);
    // substr clamps the last piece, so 3000 bytes in 64-byte chunks gives 46 full chunks and a
    // final 56.
    for (size_t pos = 0; pos < data.size(); pos += chunk) {
      hash.update(std::string_view(data).substr(pos, chunk));
    }
    EXPECT_EQ(hex_of(hash.finish()), expected) << "chunk " << chunk;
  }
}

TEST(Sha256, AcceleratedMatchesPortable) {
  if (!sha256_accelerated_available()) GTEST_SKIP() << "CPU lacks SHA extensions";
  std::vector<std::string> inputs;
  // With 9 bytes of padding and length, 55 bytes still fit one block (55+1+8=64) while 56 need
  // two; the seed is len+1, so length 0 uses seed 1.
  for (size_t len : {0, 55, 56, 63, 64, 65, 1000}) inputs.push_back(random_bytes(len, len + 1));
  inputs.push_back(random_bytes(1 << 20, 99));
  for (const std::string& input : inputs) {
    EXPECT_EQ(sha256_hex(input, &sha256_compress_shani),
              sha256_hex(input, &sha256_compress_portable))
        << "input length " << input.size();
  }

  // The raw compress routines must also agree on multi-block runs from a non-initial state.
  const std::string blocks = random_bytes(64 * 17, 5);
  // A state that is not the SHA-256 start state, run over 17 blocks (1088 bytes), tests the raw
  // routines and not only the full hash.
  uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
  uint32_t b[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
  const auto* p = reinterpret_cast<const uint8_t*>(blocks.data());
  sha256_compress_shani(a, p, 17);
  sha256_compress_portable(b, p, 17);
  EXPECT_TRUE(std::equal(a, a + 8, b));
}

TEST(Sha256, DetectionIsCached) {
  // The cached answer must match a fresh detection, and asking twice must give the same answer.
  EXPECT_EQ(sha256_accelerated_available(), detect_sha_extensions());
  EXPECT_EQ(sha256_accelerated_available(), sha256_accelerated_available());
}

// Builds the hashed bytes independently of generated_item_id.
std::string id_preimage(std::string_view seed, ItemIdKind kind, uint64_t index,
                        const std::optional<std::string_view>& extra) {
  // Layout: seed, NUL, prefix, NUL, 8-byte index, NUL, kind text, NUL, then the extra part.
  std::string bytes(seed);
  bytes.push_back('\0');
  bytes.append(item_id_prefix(kind));
  bytes.push_back('\0');
  // Little-endian: index 1 gives 01 followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
  bytes.push_back('\0');
  bytes.append(item_id_kind_text(kind));
  bytes.push_back('\0');
  // The 0x01 tag keeps an empty extra apart from a missing one: "" ends in NUL then 01, nullopt
  // ends in NUL NUL.
  if (extra) {
    bytes.push_back('\x01');
    bytes.append(*extra);
  } else {
    bytes.push_back('\0');
  }
  return bytes;
}

std::string expected_id(std::string_view prefix, std::string_view preimage) {
  // 50 hex digits are the first 25 digest bytes.
  return std::string(prefix) + "_" + sha256_hex(preimage).substr(0, 50);
}

TEST(ItemId, MatchesHashOfPreimage) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs; a plain literal would end at the first NUL.
  const std::string preimage = "resp_1\0msg\0"s + std::string(8, '\0') + "\0message\0\0"s;
  ASSERT_EQ(preimage, id_preimage("resp_1", ItemIdKind::Message, 0, std::nullopt));

  const std::string id = generated_item_id("resp_1", ItemIdKind::Message, 0, std::nullopt);
  EXPECT_EQ(id, expected_id("msg", preimage));
  // Computed with Python's hashlib, so a broken hash cannot agree with itself.
  EXPECT_EQ(id, "msg_690ac95c40c7a6ccb274c0f7ac3a32fcf8589993e23d7cba70");
  // Ids are deterministic: the same arguments give the same id again.
  EXPECT_EQ(generated_item_id("resp_1", ItemIdKind::Message, 0, std::nullopt), id);

  const std::string next = generated_item_id("resp_1", ItemIdKind::Message, 1, std::nullopt);
  EXPECT_NE(next, id);
  EXPECT_EQ(next, "msg_56bcb01cd95cb6b014fc30429252c7cc235db808d4cee73b5d");
}

TEST(ItemId, ExtraPresentEmptyAndAbsentDiffer) {
  using namespace std::string_literals;
  struct Case {
    std::optional<std::string_view> extra;
    std::string tail;
    std::string_view id;
  };
  const Case cases[] = {
      {"call_9", "\0\1call_9"s, "fc_a33eb0c0a7e1973f2d5b927a3ff70a8ca2ded9b82b4985faec"},
      {std::nullopt, "\0\0"s, "fc_76487fa237253fccb6d631ac735d178bebf2f9d7003270adfb"},
      {"", "\0\1"s, "fc_d36b081e8728c99d73098650b3fba7bce6dcd5674512319f94"},
  };
  std::set<std::string> ids;
  for (const Case& c : cases) {
    const std::string preimage = id_preimage("resp_1", ItemIdKind::FunctionCall, 0, c.extra);
    // The end of each preimage shows how extra was encoded.
    ASSERT_TRUE(preimage.ends_with(c.tail));
    const std::string id = generated_item_id("resp_1", ItemIdKind::FunctionCall, 0, c.extra);
    EXPECT_EQ(id, expected_id("fc", preimage));
    EXPECT_EQ(id, c.id);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
}

TEST(ItemId, KindsHaveDistinctPrefixesAndIds) {
  struct Case {
    ItemIdKind kind;
    std::string_view prefix;
    std::string_view text;
    // Expected length is prefix + 1 + 50, for example 3 + 1 + 50 = 54 for msg and 2 + 1 + 50 = 53
    // for rs.
    size_t length;
  };
  const Case cases[] = {
      {ItemIdKind::Message, "msg", "message", 54},
      {ItemIdKind::Reasoning, "rs", "reasoning", 53},
      {ItemIdKind::FunctionCall, "fc", "function_call", 53},
      {ItemIdKind::CustomToolCall, "ctc", "custom_tool_call", 54},
  };
  std::set<std::string> ids;
  for (const Case& c : cases) {
    EXPECT_EQ(item_id_prefix(c.kind), c.prefix);
    EXPECT_EQ(item_id_kind_text(c.kind), c.text);
    const std::string id = generated_item_id("resp_1", c.kind, 0, std::nullopt);
    EXPECT_EQ(id.size(), c.length);
    EXPECT_EQ(id, expected_id(c.prefix, id_preimage("resp_1", c.kind, 0, std::nullopt)));
    // After the prefix and underscore, only lowercase hex digits may follow.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", c.prefix.size() + 1), std::string::npos);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST(ItemId, HexDigitsAreLowercaseHighNibbleFirst) {
  // 0xA5 must come out as "a5": high nibble first, lowercase.
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  std::string out = "x";
  append_hex_digits(out, bytes, sizeof(bytes));
  EXPECT_EQ(out, "x000fa5ff");
}

}  // namespace
}  // namespace vantorel

/*
 * Implements SHA-256 as an incremental hasher over a swappable block compressor. update buffers
 * input into 64-byte blocks and hands whole blocks to the compressor; finish pads and serialises
 * the state. The default compressor picks the x86 SHA-extension routine or the portable one at run
 * time, caching the CPUID answer in an atomic byte.
 */
#include "convert/sha256.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VANTOREL_SHA_X86 1
#else
#define VANTOREL_SHA_X86 0
#endif

namespace vantorel {
namespace {

// One constant per round t, added with that round's schedule word; the intrinsic routine reads
// them four at a time.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// 0xFF until the first query, then 1 (SHA extensions) or 0 (portable).
std::atomic<uint8_t> g_accelerated{0xFF};

// Valid for n in 1..31 only, since a shift by 32 is undefined; every call here uses 2 to 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

void sha256_compress_portable(uint32_t state[8], const uint8_t* blocks, size_t nblocks) {
  for (; nblocks > 0; --nblocks, blocks += 64) {
    uint32_t w[64];
    // The first 16 schedule words are the block read big-endian; words 16..63 are expanded from
    // earlier ones.
    for (int t = 0; t < 16; ++t) w[t] = load_be32(blocks + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const uint32_t big_s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      const uint32_t ch = (e & f) ^ (~e & g);
      const uint32_t t1 = h + big_s1 + ch + kRoundConstants[t] + w[t];
      const uint32_t big_s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const uint32_t t2 = big_s0 + maj;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if VANTOREL_SHA_X86

// Only this function is compiled for the SHA extensions, so the rest of the build keeps the
// baseline ISA and the dispatcher decides at run time whether it may be called.
__attribute__((target("sha,sse4.1,ssse3,sse2"))) void sha256_compress_shani(uint32_t state[8],
                                                                            const uint8_t* blocks,
                                                                            size_t nblocks) {
  // Byte-swaps each 32-bit lane: the message words are big-endian.
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

  // The round instructions want the state split as ABEF and CDGH.
  __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  __m128i cdgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  // Listing lanes high to low, the high half of cdgh (F,E) under the low half of tmp (B,A) gives
  // A,B,E,F; the blend below puts D,C into the high lanes for C,D,G,H.
  __m128i abef = _mm_alignr_epi8(tmp, cdgh, 8);
  cdgh = _mm_blend_epi16(cdgh, tmp, 0xF0);

  // Each block's result is added to the saved pair, chaining blocks as the portable routine does.
  for (; nblocks > 0; --nblocks, blocks += 64) {
    const __m128i abef_saved = abef;
    const __m128i cdgh_saved = cdgh;
    // Rolling window of the last four message-schedule vectors (words 4g..4g+3).
    __m128i msg[4];
#pragma GCC unroll 16
    // Each pass covers four rounds, two per sha256rnds2, so 16 passes make all 64.
    for (int g = 0; g < 16; ++g) {
      __m128i words;
      if (g < 4) {
        words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)),
                                 bswap);
      } else {
        // Before the store below, msg[g & 3] still holds words 4g-16..4g-13 and msg[(g + 1) & 3]
        // words 4g-12..4g-9, the inputs msg1 needs; alignr supplies words 4g-7..4g-4.
        const __m128i& back1 = msg[(g + 3) & 3];  // words 4g-4..4g-1
        const __m128i& back2 = msg[(g + 2) & 3];  // words 4g-8..4g-5
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(msg[g & 3], msg[(g + 1) & 3]),
                                              _mm_alignr_epi8(back1, back2, 4));
        words = _mm_sha256msg2_epu32(partial, back1);
      }
      msg[g & 3] = words;
      const __m128i wk = _mm_add_epi32(
          words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      // The shuffle moves the upper two round inputs into the low half, which sha256rnds2
      // consumes.
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
    }
    abef = _mm_add_epi32(abef, abef_saved);
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }

  // Undoes the ABEF/CDGH split so the state is written back in A..H order.
  tmp = _mm_shuffle_epi32(abef, 0x1B);
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(tmp, cdgh, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(cdgh, tmp, 8));
}

bool detect_sha_extensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The SHA bit sits in leaf 7, so that leaf is queried only when the CPU reports it.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // The SHA routine is also built for SSE2, SSSE3 and SSE4.1, so those are required as well.
  const bool sse = (edx & bit_SSE2) && (ecx & bit_SSSE3) && (ecx & bit_SSE4_1);
  if (!sse || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_SHA) != 0;
}

#else

// The dispatcher never picks this here, because detection reports false, but a hasher pinned to it
// still gets correct digests.
void sha256_compress_shani(uint32_t state[8], const uint8_t* blocks, size_t nblocks) {
  sha256_compress_portable(state, blocks, nblocks);
}

bool detect_sha_extensions() { return false; }

#endif

bool sha256_accelerated_available() {
  uint8_t cached = g_accelerated.load(std::memory_order_relaxed);
  if (cached == 0xFF) {
    // Racing first calls compute the same answer, so a plain store is enough.
    cached = detect_sha_extensions() ? 1 : 0;
    g_accelerated.store(cached, std::memory_order_relaxed);
  }
  return cached == 1;
}

// The cached flag is read on every call, so a default-built Sha256 pays one relaxed load per
// compress call.
void sha256_compress(uint32_t state[8], const uint8_t* blocks, size_t nblocks) {
  if (sha256_accelerated_available()) {
    sha256_compress_shani(state, blocks, nblocks);
  } else {
    sha256_compress_portable(state, blocks, nblocks);
  }
}

Sha256::Sha256(Sha256CompressFn compress) : compress_(compress) {
  std::memcpy(state_, kInitialState, sizeof(state_));
}

void Sha256::update(const void* data, size_t len) {
  if (len == 0) return;  // data may be null for empty input
  const auto* in = static_cast<const uint8_t*>(data);
  total_len_ += len;
  // Tops up a partial buffer first. With 60 bytes buffered and 10 given, 4 complete the block, it
  // is compressed, and the other 6 start a new buffer.
  if (buffered_ > 0) {
    const size_t take = len < 64 - buffered_ ? len : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, in, take);
    buffered_ += take;
    in += take;
    len -= take;
    // Input that did not fill the buffer is used up here, so nothing is left to process.
    if (buffered_ < 64) return;
    compress_(state_, buffer_, 1);
    buffered_ = 0;
  }
  if (len >= 64) {
    compress_(state_, in, len / 64);
    in += len / 64 * 64;
    len %= 64;
  }
  if (len > 0) {
    std::memcpy(buffer_, in, len);
    buffered_ = len;
  }
}

std::array<uint8_t, 32> Sha256::finish() {
  const uint64_t bit_len = total_len_ * 8;
  // The 0x80 marker always fits, because update never leaves 64 bytes buffered.
  buffer_[buffered_++] = 0x80;
  // Past 56 bytes there is no room for the 8-byte length. For example, 55 data bytes plus the
  // marker make 56 and fit one block, but 56 plus the marker need a second block.
  if (buffered_ > 56) {
    std::memset(buffer_ + buffered_, 0, 64 - buffered_);
    compress_(state_, buffer_, 1);
    buffered_ = 0;
  }
  std::memset(buffer_ + buffered_, 0, 56 - buffered_);
  // The bit count fills the last 8 bytes, most significant byte first.
  for (int i = 0; i < 8; ++i) buffer_[56 + i] = static_cast<uint8_t>(bit_len >> (56 - 8 * i));
  compress_(state_, buffer_, 1);
  buffered_ = 0;

  std::array<uint8_t, 32> digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

}  // namespace vantorel

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantorel {

// Compresses whole 64-byte blocks into the eight-word chaining state.
using Sha256CompressFn = void (*)(uint32_t state[8], const uint8_t* blocks, size_t nblocks);

void sha256_compress_portable(uint32_t state[8], const uint8_t* blocks, size_t nblocks);
// Uses the x86 SHA extensions; callers must check sha256_accelerated_available() first.
// On other architectures it is the portable routine.
void sha256_compress_shani(uint32_t state[8], const uint8_t* blocks, size_t nblocks);
// Picks the fastest routine this CPU supports.
void sha256_compress(uint32_t state[8], const uint8_t* blocks, size_t nblocks);

// Queries CPUID directly; sha256_accelerated_available() caches its answer.
bool detect_sha_extensions();
bool sha256_accelerated_available();

class Sha256 {
 public:
  // The compress routine can be pinned so tests can exercise each path.
  explicit Sha256(Sha256CompressFn compress = &sha256_compress);

  void update(const void* data, size_t len);
  void update(std::string_view text) { update(text.data(), text.size()); }
  // Pads and returns the digest; the object must not be reused afterwards.
  std::array<uint8_t, 32> finish();

 private:
  Sha256CompressFn compress_;
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t total_len_ = 0;
};

}  // namespace vantorel

// FNV-1a, the one hash of the tools' keys, fingerprints and names: quick on
// short strings, and the same on every machine, so what it gives may be
// stored in a file and compared on another night.
#ifndef BBS_COMMON_FNV1A_H_
#define BBS_COMMON_FNV1A_H_

#include <cstdint>
#include <string_view>

namespace bbs {

inline constexpr uint64_t kFnv1a64Basis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnv1a64Prime = 0x100000001b3ULL;

// `hash` carried on over one more byte.
constexpr uint64_t Fnv1a64Step(uint64_t hash, unsigned char byte) {
  return (hash ^ byte) * kFnv1a64Prime;
}

// The 64-bit hash of `bytes`; given the hash of what came before them as
// `hash`, the hash of the whole.
constexpr uint64_t Fnv1a64(std::string_view bytes,
                           uint64_t hash = kFnv1a64Basis) {
  for (char c : bytes) hash = Fnv1a64Step(hash, static_cast<unsigned char>(c));
  return hash;
}

// The 32-bit hash of `bytes`.
constexpr uint32_t Fnv1a32(std::string_view bytes) {
  uint32_t hash = 0x811c9dc5u;
  for (char c : bytes)
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
  return hash;
}

}  // namespace bbs

#endif  // BBS_COMMON_FNV1A_H_

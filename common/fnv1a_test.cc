#include "common/fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace bbs {
namespace {

// The published values: keys and fingerprints written by an earlier build
// must hash the same.
TEST(Fnv1aTest, PublishedValues) {
  struct Case {
    std::string_view bytes;
    uint64_t hash64;
    uint32_t hash32;
  };
  for (const Case& c : {
           Case{"", 0xcbf29ce484222325ULL, 0x811c9dc5u},
           Case{"a", 0xaf63dc4c8601ec8cULL, 0xe40c292cu},
           Case{"foobar", 0x85944171f73967e8ULL, 0xbf9cf968u},
       }) {
    EXPECT_EQ(Fnv1a64(c.bytes), c.hash64) << c.bytes;
    EXPECT_EQ(Fnv1a32(c.bytes), c.hash32) << c.bytes;
  }
}

// A hash carried on over the rest is the hash of the whole, and bytes above
// 0x7F count as themselves, not as negative chars.
TEST(Fnv1aTest, CarriesOnAndTakesBytesUnsigned) {
  EXPECT_EQ(Fnv1a64("bar", Fnv1a64("foo")), Fnv1a64("foobar"));
  EXPECT_EQ(Fnv1a64Step(Fnv1a64("fooba"), 'r'), Fnv1a64("foobar"));
  uint64_t by_hand = (kFnv1a64Basis ^ 0x9Au) * kFnv1a64Prime;
  EXPECT_EQ(Fnv1a64("\x9A"), by_hand);
  static_assert(Fnv1a64("a") == 0xaf63dc4c8601ec8cULL);
}

}  // namespace
}  // namespace bbs

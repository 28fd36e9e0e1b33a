/*
 * Checks JaroWinkler on six pairs in both argument orders, since the function swaps its arguments
 * to put the shorter first; the tolerance of 0.0001 allows for expected values rounded to four
 * places.
 */
#include "dupreview/fields/jaro_winkler.h"

#include <gtest/gtest.h>

#include <string_view>

namespace bbs {
namespace {

TEST(JaroWinklerTest, MatchesPublishedValues) {
  struct Case {
    std::string_view a, b;
    double similarity;
  } cases[] = {
      {"MARTHA", "MARHTA", 0.9611},  {"DWAYNE", "DUANE", 0.84},
      {"DIXON", "DICKSONX", 0.8133}, {"JONES", "JONES", 1.0},
      {"ABC", "XYZ", 0.0},           {"", "A", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(JaroWinkler(c.a, c.b), c.similarity, 0.0001)
        << c.a << " " << c.b;
    EXPECT_NEAR(JaroWinkler(c.b, c.a), c.similarity, 0.0001);
  }
}

}  // namespace
}  // namespace bbs

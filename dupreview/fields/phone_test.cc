/*
 * Checks the level ComparePhones gives to numbers as typed, once PhoneDigitsOf has turned each
 * into digits. The rows cover punctuation, a missing or different area code, single slips, several
 * numbers on one side, and blanks.
 */
#include "dupreview/fields/phone.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dupreview/compare.h"

namespace bbs {
namespace {

TEST(PhoneTest, LevelsTakeTheBestPairOfNumbers) {
  struct Case {
    // The strongest pair decides wherever it stands: 217-555-1234 differs from 555-0199, yet the
    // third number of that list still gives kLast7. 0000 counts as blank, so it gives kBlank, not
    // kDifferent.
    std::vector<std::string_view> a, b;
    Level level;
  } cases[] = {
      {{"(217) 555-0199"}, {"217-555-0199"}, Level::kAllDigits},
      {{"555-0199"}, {"217-555-0199"}, Level::kLast7},
      {{"309-555-0199"}, {"217-555-0199"}, Level::kLast7},
      {{"217-555-0198"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-555-0919"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-556-0199"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-444-0199"}, {"217-555-0199"}, Level::kLast4},
      {{"0199"}, {"217-555-0199"}, Level::kLast4},
      {{"217-555-1234"}, {"217-555-0199"}, Level::kDifferent},
      {{"217-555-1234", "", "217 555 0199 days"}, {"555-0199"}, Level::kLast7},
      {{"217-555-1234", "217-444-0199"}, {"217-555-0199"}, Level::kLast4},
      {{""}, {"217-555-0199"}, Level::kBlank},
      {{"0000"}, {"217-555-0199"}, Level::kBlank},
  };
  for (const Case& c : cases) {
    std::vector<PhoneDigits> a, b;
    for (std::string_view text : c.a) a.push_back(PhoneDigitsOf(text));
    for (std::string_view text : c.b) b.push_back(PhoneDigitsOf(text));
    EXPECT_EQ(LevelName(ComparePhones(a, b)), LevelName(c.level))
        << c.a[0] << " / " << c.b[0];
    // The level must not depend on which side a list is passed.
    EXPECT_EQ(LevelName(ComparePhones(b, a)), LevelName(c.level));
  }
}

}  // namespace
}  // namespace bbs

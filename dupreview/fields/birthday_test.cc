/*
 * Runs pairs of dates through BirthdayOf and CompareBirthdays, and pins which level wins where
 * more than one fits: years 62 and 61 differ in one digit, which comes before a year apart, while
 * 60 and 59 differ in both digits and so count as a year apart. Two-digit years wrap at the
 * century: 99 and 00 are one apart, 98 and 03 five.
 */
#include "dupreview/fields/birthday.h"

#include <gtest/gtest.h>

#include <string_view>

#include "dupreview/compare.h"

namespace bbs {
namespace {

TEST(BirthdayTest, Levels) {
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"03/14/62", "03/14/62", Level::kExact},
      {"03/04/62", "04/03/62", Level::kDayMonthSwapped},
      {"03/14/62", "03/15/62", Level::kOneDigit},
      {"03/14/62", "03/14/26", Level::kOneDigit},  // year digits swapped
      {"03/14/62", "03/41/62", Level::kBlank},     // 41 is no day
      {"12/13/62", "12/31/62", Level::kOneDigit},
      {"03/14/62", "03/14/61", Level::kOneDigit},  // also a year off
      {"03/14/60", "03/14/59", Level::kYearOneOff},
      {"03/14/99", "03/14/00", Level::kYearOneOff},
      {"03/14/62", "07/22/70", Level::kYearsClose},
      {"03/14/62", "05/02/72", Level::kDifferent},  // a son's, ten years on
      {"03/14/62", "11/02/38", Level::kDifferent},  // a father's
      {"03/14/62", "03/15/38", Level::kDifferent},
      {"12/31/98", "01/15/03", Level::kYearsClose},  // across the century
      {"12/31/94", "01/15/04", Level::kDifferent},
      {"03/14/62", "03/14/42", Level::kOneDigit},  // one slip, 20 years

      {"03/14/62", "", Level::kBlank},
      {"00/00/00", "03/14/62", Level::kBlank},
  };
  for (const Case& c : cases) {
    Birthday a = BirthdayOf(c.a), b = BirthdayOf(c.b);
    EXPECT_EQ(LevelName(CompareBirthdays(a, b)), LevelName(c.level))
        << c.a << " / " << c.b;
    // The level must not depend on which of the two dates comes first.
    EXPECT_EQ(LevelName(CompareBirthdays(b, a)), LevelName(c.level));
  }
}

}  // namespace
}  // namespace bbs

/*
 * Grades how closely two birthdays agree by trying rules from strictest to loosest and returning
 * the first that holds, so their order decides where a pair fits several.
 */
#include "dupreview/fields/birthday.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace bbs {

Level CompareBirthdays(const Birthday& a, const Birthday& b) {
  if (a.blank() || b.blank()) return Level::kBlank;
  if (a.month == b.month && a.day == b.day && a.year == b.year) {
    return Level::kExact;
  }
  if (a.month == b.day && a.day == b.month && a.year == b.year) {
    return Level::kDayMonthSwapped;
  }
  std::array<int, 6> x = {a.month / 10, a.month % 10, a.day / 10,
                          a.day % 10,   a.yy() / 10,  a.yy() % 10};
  std::array<int, 6> y = {b.month / 10, b.month % 10, b.day / 10,
                          b.day % 10,   b.yy() / 10,  b.yy() % 10};
  int first = -1, count = 0;
  bool swapped = true;
  for (int i = 0; i < 6; ++i) {
    if (x[size_t(i)] == y[size_t(i)]) continue;
    ++count;
    if (count == 1) first = i;
    // Two differing digits count as a slip only when they are neighbours and exchanged. This may
    // cross from month to day: 10/12 and 11/02.
    if (count == 2) {
      swapped = i == first + 1 && x[size_t(i)] == y[size_t(first)] &&
                y[size_t(i)] == x[size_t(first)];
    }
  }
  if (count == 1 || (count == 2 && swapped)) return Level::kOneDigit;
  int years = std::abs(a.yy() - b.yy());
  if (a.month == b.month && a.day == b.day && (years == 1 || years == 99)) {
    return Level::kYearOneOff;
  }
  // Two-digit years wrap round the century: 95 and 03 are 92 apart, or 100 - 92 = 8, so they count
  // as close.
  return std::min(years, 100 - years) < 10 ? Level::kYearsClose
                                           : Level::kDifferent;
}

}  // namespace bbs

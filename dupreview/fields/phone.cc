/*
 * Grades two lists of phone numbers by their best pair. ComparePhones tries the pairs without a
 * blank number, ComparePhone gives each the first level that fits, strictest first, and kRank
 * turns levels into places, the lowest winning. With no pair to compare the result is kBlank.
 */
#include "dupreview/fields/phone.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace bbs {
namespace {

// The digits of two numbers differ in one place or in two neighbouring
// places swapped, over their last `n` digits.
bool OneDigitOrSwapped(const PhoneDigits& a, const PhoneDigits& b, int n) {
  int first = -1, second = -1, count = 0;
  for (int i = 1; i <= n; ++i) {
    int x = a.digit(a.size() - i), y = b.digit(b.size() - i);
    if (x == y) continue;
    if (++count > 2) return false;
    (count == 1 ? first : second) = i;
  }
  if (count == 1) return true;
  if (count != 2 || second != first + 1) return false;
  // Places count from the end: 0919 against 0199 differs at 2 and 3, and the digits match
  // crosswise, so it is a swap.
  return a.digit(a.size() - first) == b.digit(b.size() - second) &&
         a.digit(a.size() - second) == b.digit(b.size() - first);
}

Level ComparePhone(const PhoneDigits& a, const PhoneDigits& b) {
  if (a.packed == b.packed) return Level::kAllDigits;
  int shorter = std::min(a.size(), b.size());
  if (shorter >= 7) {
    if (a.Last(7) == b.Last(7)) return Level::kLast7;
    // Must come before the last four, which 217-556-0199 and 217-555-0199 also share. A
    // seven-digit number is compared over seven digits only.
    if (OneDigitOrSwapped(a, b, std::min(shorter, 10))) {
      return Level::kTransposed;
    }
  }
  if (shorter >= 4 && a.Last(4) == b.Last(4)) return Level::kLast4;
  return Level::kDifferent;
}

// Each level's place among the phone's levels, best first.
constexpr auto kRank = [] {
  std::array<int8_t, kLevelKinds> rank{};
  // A level not in kPhoneLevels keeps this rank, which cannot beat the starting best_rank.
  rank.fill(int8_t(kLevelKinds));
  for (size_t i = 0; i < std::size(kPhoneLevels); ++i) {
    rank[size_t(kPhoneLevels[i].level)] = int8_t(i);
  }
  return rank;
}();

}  // namespace

Level ComparePhones(std::span<const PhoneDigits> a,
                    std::span<const PhoneDigits> b) {
  Level best = Level::kBlank;
  int best_rank = kLevelKinds;
  for (const PhoneDigits& x : a) {
    if (x.blank()) continue;
    for (const PhoneDigits& y : b) {
      if (y.blank()) continue;
      Level level = ComparePhone(x, y);
      int rank = kRank[size_t(level)];
      if (rank < best_rank) {
        best = level;
        best_rank = rank;
      }
    }
  }
  return best;
}

}  // namespace bbs

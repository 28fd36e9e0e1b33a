/*
 * Scores two byte strings by the bytes they share at nearby positions, keeping the matches as bit
 * masks. JaroWinklerAtLeast first counts shared letters wherever they stand, which can only
 * overestimate the matches, and runs the full JaroWinkler only when that bound reaches the
 * threshold.
 */
#include "dupreview/fields/jaro_winkler.h"

#include <algorithm>
#include <array>
#include <bit>

namespace bbs {

double JaroWinkler(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return 0.0;
  if (a == b) return 1.0;
  // Each position is one bit of a 64-bit mask, so bytes past the 64th are left out.
  if (a.size() > 64) a = a.substr(0, 64);
  if (b.size() > 64) b = b.substr(0, 64);
  if (a.size() > b.size()) std::swap(a, b);
  const int la = int(a.size()), lb = int(b.size());
  const int window = std::max(0, lb / 2 - 1);
  // Where each byte stands in b, by its low six bits (upper-case letters,
  // digits and the blank never share them; other bytes are checked).
  std::array<uint64_t, 64> where{};
  for (int j = 0; j < lb; ++j)
    where[uint8_t(b[size_t(j)]) & 63] |= uint64_t(1) << j;
  uint64_t matched_a = 0, matched_b = 0;
  int matches = 0;
  for (int i = 0; i < la; ++i) {
    int from = std::max(0, i - window), to = std::min(lb - 1, i + window);
    // Shifting a 64-bit value by 64 is undefined, so a window ending at position 63 takes the full
    // mask.
    uint64_t span = (to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1) &
                    ~((uint64_t(1) << from) - 1);
    uint64_t free = where[uint8_t(a[size_t(i)]) & 63] & span & ~matched_b;
    while (free != 0) {
      int j = std::countr_zero(free);
      if (b[size_t(j)] == a[size_t(i)]) {
        matched_a |= uint64_t(1) << i;
        matched_b |= uint64_t(1) << j;
        ++matches;
        break;
      }
      free &= free - 1;
    }
  }
  if (matches == 0) return 0.0;
  // MARTHA and MARHTA match in all six bytes, two of them out of order: (1 + 1 + 5/6) / 3 =
  // 0.9444, which the prefix MAR lifts to 0.9611.
  int half_transpositions = 0;
  uint64_t rest_a = matched_a, rest_b = matched_b;
  while (rest_a != 0) {
    int i = std::countr_zero(rest_a), j = std::countr_zero(rest_b);
    rest_a &= rest_a - 1;
    rest_b &= rest_b - 1;
    if (a[size_t(i)] != b[size_t(j)]) ++half_transpositions;
  }
  double m = matches;
  double jaro = (m / la + m / lb + (m - half_transpositions / 2.0) / m) / 3.0;
  int prefix = 0;
  while (prefix < 4 && prefix < la && a[size_t(prefix)] == b[size_t(prefix)]) {
    ++prefix;
  }
  return jaro + prefix * 0.1 * (1.0 - jaro);
}

bool JaroWinklerAtLeast(std::string_view a, std::string_view b, double least) {
  if (a.empty() || b.empty()) return least <= 0;
  uint64_t letters_a = 0, letters_b = 0;
  for (unsigned char c : a) letters_a |= uint64_t(1) << (c & 63);
  for (unsigned char c : b) letters_b |= uint64_t(1) << (c & 63);
  int in_b = 0, in_a = 0;
  for (unsigned char c : a) in_b += int(letters_b >> (c & 63) & 1);
  for (unsigned char c : b) in_a += int(letters_a >> (c & 63) & 1);
  // Bytes that merely share their low six bits raise this count, never lower it. With no letter in
  // common the bound is 1/3 + 0.4 * 2/3 = 0.6.
  double m = std::min(in_a, in_b);
  double jaro = (m / double(a.size()) + m / double(b.size()) + 1.0) / 3.0;
  if (jaro + 0.4 * (1.0 - jaro) < least) return false;
  return JaroWinkler(a, b) >= least;
}

}  // namespace bbs

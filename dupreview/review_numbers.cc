/*
 * Turns counts, scores, shares and probabilities into printed text, with Fixed doing the rounding
 * for all but the counts.
 */
#include "dupreview/review_numbers.h"

#include <cstdio>

namespace bbs {

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: 12345 gets one at i = 2.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Tenths(int32_t tenths) { return Fixed(double(tenths) / 10.0, 1); }

std::string Percent(double share) { return Fixed(share * 100.0, 1) + "%"; }

std::string ProbabilityText(double probability) {
  std::string text = Fixed(probability, 4);
  // 0.99996 rounds to 1.0000 and so prints as 0.999960.
  if (text == "1.0000" || text == "0.0000") return Fixed(probability, 6);
  return text;
}

std::string Counted(uint64_t count, std::string_view one,
                    std::string_view many) {
  return Grouped(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace bbs

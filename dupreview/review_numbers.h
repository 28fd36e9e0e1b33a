// Numbers as the review's outputs print them: the text report, the CSV and
// the page's data use these alone, so a score or a count reads the same in
// each.
#ifndef BBS_DUPREVIEW_REVIEW_NUMBERS_H_
#define BBS_DUPREVIEW_REVIEW_NUMBERS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

// "1,234,567".
std::string Grouped(uint64_t value);

// `value` with `decimals` decimals ("%.*f").
std::string Fixed(double value, int decimals);

// A score or weight in tenths: "12.3", "-0.5".
std::string Tenths(int32_t tenths);

// A share as a percentage with one decimal: "12.5%".
std::string Percent(double share);

// A probability, wherever the review prints one (the text report, explain,
// the CSV and the page): four decimals, six where four would show 1.0000 or
// 0.0000.
std::string ProbabilityText(double probability);

// A count and its noun, grouped, the noun singular for 1 alone: "0 pairs",
// "1 pair", "1,234 pairs".
std::string Counted(uint64_t count, std::string_view one,
                    std::string_view many);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_NUMBERS_H_

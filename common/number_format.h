// How a number is spelled in a report: a single-precision value rounded to
// seven significant digits.
//
//   5 -> " 5 "    -0.25 -> "-.25 "    1234.5678 -> " 1234.568 "
//   12345678 -> " 1.234568E+07 "    0.00000015 -> " 1.5E-07 "
//
// The text is the sign position ('-' or a blank), the digits in plain
// decimal form where they fit in seven places either side of the point,
// else in exponent form, and one trailing blank.
#ifndef BBS_COMMON_NUMBER_FORMAT_H_
#define BBS_COMMON_NUMBER_FORMAT_H_

#include <string>

namespace bbs {

std::string NumberText(float value);

}  // namespace bbs

#endif  // BBS_COMMON_NUMBER_FORMAT_H_

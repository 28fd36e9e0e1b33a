// The numeric conversion of a one-character text.
#ifndef BBS_COMMON_NUMERIC_CONVERSION_H_
#define BBS_COMMON_NUMERIC_CONVERSION_H_

namespace bbs {

// The value of a digit 0 to 9; 0 for every other byte. Never fails.
constexpr int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace bbs

#endif  // BBS_COMMON_NUMERIC_CONVERSION_H_

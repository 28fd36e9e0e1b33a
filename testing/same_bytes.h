// Test support: comparing two byte strings, such as a report with the one
// expected, so that a failure says where they part and shows only a few
// lines there, control bytes escaped, never the whole of either:
//
//   EXPECT_SAME_BYTES(dir.ReadFile("newusr.rpt"), expected) << "newusr.rpt";
#ifndef BBS_TESTING_SAME_BYTES_H_
#define BBS_TESTING_SAME_BYTES_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace bbs {

// A gtest predicate formatter: success when `actual` and `expected` hold the
// same bytes; else the first differing offset, its line and column, both
// sizes, and the lines around that offset on each side.
testing::AssertionResult SameBytes(const char* actual_expression,
                                   const char* expected_expression,
                                   std::string_view actual,
                                   std::string_view expected);

// `bytes` as readable text: control bytes, bytes above 126 and the
// backslash escaped, a break after each line feed.
std::string Visible(std::string_view bytes);

}  // namespace bbs

#define EXPECT_SAME_BYTES(actual, expected) \
  EXPECT_PRED_FORMAT2(::bbs::SameBytes, actual, expected)
#define ASSERT_SAME_BYTES(actual, expected) \
  ASSERT_PRED_FORMAT2(::bbs::SameBytes, actual, expected)

#endif  // BBS_TESTING_SAME_BYTES_H_

#include "common/phone4.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

struct Phone4Case {
  const char* what;
  std::string phone;  // 15 characters
  std::string phone4;
};

// t trailing blanks give characters 12 - t to 15 - t, and from t = 8 on
// characters 4 to 7.
TEST(DerivePhone4, Table) {
  const Phone4Case cases[] = {
      {"bracketed 13 characters, 2 blanks", "(217)555-1234  ", "1234"},
      {"8 characters, 7 blanks", "555-1234       ", "1234"},
      {"7 digits, 8 blanks", "5551234        ", "1234"},
      {"15 characters, no blank", "+1 217 555-1234", "1234"},
      {"6 digits, 9 blanks: a blank taken in", "555123         ", "123 "},
      {"15 blanks", std::string(15, ' '), "    "},
      // Blanks after the NUL are counted (t = 2); the NUL ends the run.
      {"NUL inside the trailing run", std::string("555-12345678\0  ", 15),
       std::string("678\0", 4)},
      // A NUL at the very end: t = 0, whatever blanks stand before it.
      {"NUL at the end", std::string("555-1234      \0", 15),
       std::string("   \0", 4)},
      {"a tab is not a blank", "555-1234\t      ", "234\t"},
      {"inner blanks stay", "(217) 555-12 34", "2 34"},
      {"punctuation stays", "555-12-        ", "-12-"},
  };
  for (const Phone4Case& c : cases) {
    EXPECT_EQ(DerivePhone4(c.phone), c.phone4) << c.what;
  }
}

// Every t from 0 to 15 on one number whose characters name their positions.
TEST(DerivePhone4, EveryCountOfTrailingBlanks) {
  const std::string digits = "123456789ABCDEF";
  const char* const phone4_of[16] = {
      "CDEF", "BCDE", "ABCD", "9ABC", "89AB", "789A", "6789", "5678",
      "4567", "456 ", "45  ", "4   ", "    ", "    ", "    ", "    ",
  };
  for (size_t t = 0; t <= 15; ++t) {
    std::string phone = digits.substr(0, 15 - t) + std::string(t, ' ');
    EXPECT_EQ(DerivePhone4(phone), phone4_of[t]) << "t = " << t;
  }
}

}  // namespace
}  // namespace bbs

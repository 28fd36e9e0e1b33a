#include "dupfinder/phone4.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

// The table of Part 3.1: t trailing blanks give characters 12 - t to 15 - t,
// and from t = 8 on characters 4 to 7.
TEST(DerivePhone4, BracketedThirteenCharactersWithTwoBlanks) {
  EXPECT_EQ(DerivePhone4("(217)555-1234  "), "1234");
}

TEST(DerivePhone4, EightCharactersWithSevenBlanks) {
  EXPECT_EQ(DerivePhone4("555-1234       "), "1234");
}

TEST(DerivePhone4, SevenDigitsWithEightBlanks) {
  EXPECT_EQ(DerivePhone4("5551234        "), "1234");
}

TEST(DerivePhone4, FifteenCharactersWithoutATrailingBlank) {
  EXPECT_EQ(DerivePhone4("+1 217 555-1234"), "1234");
}

TEST(DerivePhone4, SixDigitsWithNineBlanksTakesInABlank) {
  EXPECT_EQ(DerivePhone4("555123         "), "123 ");
}

TEST(DerivePhone4, FifteenBlanksGiveFourBlanks) {
  EXPECT_EQ(DerivePhone4(std::string(15, ' ')), "    ");
}

TEST(DerivePhone4, ANulByteInTheTrailingRunIsNotABlank) {
  // Blanks after the NUL are counted (t = 2); the NUL itself ends the run.
  EXPECT_EQ(DerivePhone4(std::string("555-12345678\0  ", 15)),
            std::string("678\0", 4));
  // A NUL at the very end: t = 0, whatever blanks stand before it.
  EXPECT_EQ(DerivePhone4(std::string("555-1234      \0", 15)),
            std::string("   \0", 4));
}

TEST(DerivePhone4, OnlyCode32CountsAsABlank) {
  EXPECT_EQ(DerivePhone4("555-1234\t      "), "234\t");
}

TEST(DerivePhone4, InnerBlanksAndPunctuationStay) {
  EXPECT_EQ(DerivePhone4("(217) 555-12 34"), "2 34");
  EXPECT_EQ(DerivePhone4("555-12-        "), "-12-");
}

// Every t from 0 to 15 on one number whose characters name their positions.
TEST(DerivePhone4, EveryCountOfTrailingBlanks) {
  const std::string digits = "123456789ABCDEF";  // character k is digits[k-1]
  for (size_t t = 0; t <= 15; ++t) {
    std::string phone = digits.substr(0, 15 - t) + std::string(t, ' ');
    size_t first = t >= 8 ? 4 : 12 - t;  // numbered from 1
    EXPECT_EQ(DerivePhone4(phone), phone.substr(first - 1, 4)) << "t = " << t;
  }
}

}  // namespace
}  // namespace bbs

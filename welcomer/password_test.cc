#include "welcomer/password.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/number_format.h"

namespace bbs {
namespace {

// The working behind the tables: with M = FD43FD and A = C39EC3 (all in
// hexadecimal), a step takes s to (s × M + A) mod 2^24:
//
//   s        s × M mod 2^24   + A mod 2^24
//   000000   000000           C39EC3
//   0000C3   EAC9B7           AE687A
//   000080   A1FE80           659D43
//   8000BF   75B9C3           395886
//   3FF000   003000           C3CEC3
//   A8EB00   713F00           34DDC3
//   A8EBC3   5C08B7           1FA77A
//   A8EB7A   23A592           E74455
//
// and a state k after the step gives the exact product k × 78125 / 131072,
// rounded to single precision (steps of 1/2 between 2^22 and 2^23, of 1
// above): C39EC3 = 12820163 gives 7641412.6158 -> 7641412.5.

ClockReading fixed_reading;
ClockReading FixedReading() { return fixed_reading; }

TEST(TimeOfDayTest, NearestSingleValue) {
  struct Case {
    int h, m, s, c;
    uint32_t bits;  // of the single value
    float value;
  };
  // T = ((h × 60 + m) × 60 + s) × 100 + c, value T / 100.
  const Case cases[] = {
      // T = 0.
      {0, 0, 0, 0, 0x00000000, 0.0f},
      // T = 100: 1.0 = 2^0, biased exponent 127, fraction 0.
      {0, 0, 1, 0, 0x3F800000, 1.0f},
      // T = 3667200: 36672 = 2^15 + 3904, exact; fraction 3904 × 2^8 =
      // F4000, exponent 142 = 8E.
      {10, 11, 12, 0, 0x470F4000, 36672.0f},
      // T = 3667234: 36672.34 lies between multiples of 2^-8; × 256 =
      // 9388119.04, so 9388119 / 256 = 36672.33984375, fraction F4057.
      {10, 11, 12, 34, 0x470F4057, 36672.33984375f},
      // T = 8639999: 86399.99 × 128 = 11059198.72 -> 11059199 / 128 =
      // 86399.9921875, exponent 143 = 8F, fraction 28BFFF.
      {23, 59, 59, 99, 0x47A8BFFF, 86399.9921875f},
  };
  for (const Case& c : cases) {
    float t = TimeOfDay(ClockReading{1996, 3, 5, c.h, c.m, c.s, c.c});
    EXPECT_EQ(std::bit_cast<uint32_t>(t), c.bits)
        << c.h << ":" << c.m << ":" << c.s << "." << c.c;
    EXPECT_EQ(t, c.value);
  }
}

TEST(ReseedTest, BitsEightToTwentyThreeFromTheDoublePattern) {
  struct Case {
    double v;
    uint32_t before;
    uint32_t after;
  };
  // w = bits 32..47 XOR bits 48..63 of the double pattern.
  const Case cases[] = {
      // 0.0: pattern 0, w = 0: the middle cleared, the low byte kept.
      {0.0, 0x0512AB, 0x0000AB},
      // 1.0: pattern 3FF0 0000 0000 0000, w = 0000 ^ 3FF0.
      {1.0, 0x0512AB, 0x3FF0AB},
      // 36672.33984375: pattern 40E1 E80A E000 0000, w = E80A ^ 40E1 = A8EB.
      {36672.33984375, PasswordGenerator::kInitialState, 0xA8EB00},
      // A double that is no single value: 0.1 is 3FB9 9999 9999 999A,
      // w = 9999 ^ 3FB9 = A620.
      {0.1, 0xFFFFFF, 0xA620FF},
  };
  for (const Case& c : cases) {
    PasswordGenerator generator(c.before);
    generator.Reseed(c.v);
    EXPECT_EQ(generator.state(), c.after) << c.v;
  }
}

TEST(DrawFractionTest, StepsByTheArgumentsPattern) {
  struct Case {
    const char* what;
    uint32_t before;
    uint32_t x_bits;
    uint32_t after;
  };
  const Case cases[] = {
      {"plus zero: no step", 0xA8EB00, 0x00000000, 0xA8EB00},
      {"largest pattern with a zero upper half: no step", 0xA8EB00, 0x0000FFFF,
       0xA8EB00},
      {"smallest positive pattern that steps", 0x000000, 0x00010000, 0xC39EC3},
      {"1.0 steps", 0x000000, 0x3F800000, 0xC39EC3},
      {"1.0 steps from the low byte C3", 0x0000C3, 0x3F800000, 0xAE687A},
      // BF800000: 800000 + BF = 8000BF, then the step.
      {"-1.0 replaces the state", 0xA8EB00, 0xBF800000, 0x395886},
      // 80000000: 000000 + 80 = 000080, then the step.
      {"minus zero counts as negative", 0xA8EB00, 0x80000000, 0x659D43},
  };
  for (const Case& c : cases) {
    PasswordGenerator generator(c.before);
    float r = generator.DrawFraction(std::bit_cast<float>(c.x_bits));
    EXPECT_EQ(generator.state(), c.after) << c.what;
    EXPECT_EQ(double(r), double(c.after) / 16777216.0) << c.what;
  }
}

TEST(DrawFractionTest, ZeroShowsTheReseededState) {
  PasswordGenerator generator;
  generator.Reseed(1.0);
  EXPECT_EQ(generator.DrawFraction(0.0f), float(0x3FF000) / 16777216.0f);
}

TEST(DrawFractionTest, StateStaysWithinTwentyFourBits) {
  // Negative arguments whose top byte is large push the sum past 2^24.
  const uint32_t patterns[] = {0xFFFFFFFF, 0xFFFFFF01, 0x80FFFFFF,
                               0x7F7FFFFF, 0x3F800000, 0xC0000000};
  PasswordGenerator generator(0xFFFFFF);
  for (int round = 0; round < 200; ++round) {
    for (uint32_t x : patterns) {
      generator.DrawFraction(std::bit_cast<float>(x));
      ASSERT_LE(generator.state(), 0xFFFFFFu) << std::hex << x;
      generator.Reseed(86399.9921875);
      ASSERT_LE(generator.state(), 0xFFFFFFu);
    }
  }
}

TEST(NewPasswordTest, FromTheClockAndThePreviousLowByte) {
  struct Case {
    bool fresh;  // a new generator, state 050000; else the row before's
    int h, m, s, c;
    long n;
    uint32_t reseeded;  // the state before the step
    uint32_t after;     // the state after it
    float password;
    const char* text;
  };
  const Case cases[] = {
      // w = 0. C39EC3 = 12820163: 7641412.6158 -> 7641412.5, whose half
      // rounds up in the number format.
      {true, 0, 0, 0, 0, 1, 0x000000, 0xC39EC3, 7641412.5f, " 7641413 "},
      // The same reading again: only the low byte differs before the step.
      // AE687A = 11430010: 6812816.8583 -> 6812817.
      {false, 0, 0, 0, 0, 2, 0x0000C3, 0xAE687A, 6812817.0f, " 6812817 "},
      // w = 3FF0. C3CEC3 = 12832451: 7648736.8345 -> 7648737.
      {true, 0, 0, 1, 0, 1, 0x3FF000, 0xC3CEC3, 7648737.0f, " 7648737 "},
      // w = A8EB. 34DDC3 = 3464643: 2065088.1529 -> 2065088.125 (steps of
      // 1/8 between 2^20 and 2^21), written as seven digits.
      {true, 10, 11, 12, 34, 1, 0xA8EB00, 0x34DDC3, 2065088.125f, " 2065088 "},
      // 1FA77A = 2074490: 1236492.3954 -> 1236492.375.
      {false, 10, 11, 12, 34, 2, 0xA8EBC3, 0x1FA77A, 1236492.375f, " 1236492 "},
      // E74455 = 15156309: 9033864.1405 -> 9033864.
      {false, 10, 11, 12, 34, 3, 0xA8EB7A, 0xE74455, 9033864.0f, " 9033864 "},
  };
  PasswordGenerator generator;
  for (const Case& c : cases) {
    if (c.fresh) generator = PasswordGenerator();
    fixed_reading = ClockReading{1996, 3, 5, c.h, c.m, c.s, c.c};
    SetClockForTesting(FixedReading);
    PasswordGenerator reseeded = generator;
    reseeded.Reseed(TimeOfDay(fixed_reading));
    float password = generator.NewPassword(c.n);
    SetClockForTesting(nullptr);
    EXPECT_EQ(reseeded.state(), c.reseeded) << c.text;
    EXPECT_EQ(generator.state(), c.after) << c.text;
    EXPECT_EQ(password, c.password) << c.text;
    EXPECT_EQ(NumberText(password), c.text);
  }
}

TEST(ScaledPasswordTest, FormsInTheNumberFormat) {
  struct Case {
    uint32_t k;  // the state after the step
    float password;
    const char* text;
  };
  // The exact product is k × 78125 / 131072.
  const Case cases[] = {
      // The one state that gives zero.
      {0, 0.0f, " 0 "},
      // The one below one: 78125 / 131072 = 0.59604644775390625, exact.
      {1, 0.59604644775390625f, " .5960464 "},
      // Below one million, a fraction: 596046.4478 -> 596046.4375 (steps of
      // 1/16), seven digits 5960464.
      {1000000, 596046.4375f, " 596046.4 "},
      // Below one million, whole: 131072 × 78125 / 131072.
      {131072, 78125.0f, " 78125 "},
      // 2^23: from here on only whole numbers.
      {8388608, 5000000.0f, " 5000000 "},
      // The largest: 9999999.4040 -> 9999999; never ten million.
      {0xFFFFFF, 9999999.0f, " 9999999 "},
  };
  for (const Case& c : cases) {
    float password = ScaledPassword(float(c.k) / 16777216.0f);
    EXPECT_EQ(password, c.password) << c.k;
    EXPECT_EQ(NumberText(password), c.text) << c.k;
  }
}

}  // namespace
}  // namespace bbs

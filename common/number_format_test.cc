#include "common/number_format.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(NumberTextTest, WorkedValues) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {5.0f, " 5 "},
      {-5.0f, "-5 "},
      {3.5f, " 3.5 "},
      {-0.25f, "-.25 "},
      {0.5f, " .5 "},
      {0.1f, " .1 "},
      {1234.5678f, " 1234.568 "},
      {123456.8f, " 123456.8 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {0.00000001f, " 1E-08 "},
      {0.012345678f, " 1.234568E-02 "},
      {1.5e20f, " 1.5E+20 "},
      // Rounding carries through nines, and a carry out of the seventh
      // digit moves the value one place up.
      {999999.94f, " 999999.9 "},
      // (0.01 is stored as 0.009999999776..., 1e11 as 99999997952.)
      {0.01f, " .01 "},
      {1e11f, " 1E+11 "},
      {1.9999999f, " 2 "},
      {0.99999997f, " .9999999 "},
      // A fraction of one half on a seven-digit whole number rounds up.
      {1048576.5f, " 1048577 "},
      {8388607.5f, " 8388608 "},
      {250000.25f, " 250000.3 "},
      {100.0f, " 100 "},
      {-1e-30f, "-1E-30 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

}  // namespace
}  // namespace bbs

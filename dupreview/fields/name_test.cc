#include "dupreview/fields/name.h"

#include <gtest/gtest.h>

#include <string_view>

#include "dupreview/compare.h"

namespace bbs {
namespace {

TEST(NameTest, Levels) {
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"BOB SMITH", "BOB SMITH", Level::kExact},
      {"SMITH BOB", "BOB SMITH", Level::kTokensSwapped},
      {"BOB SMITH", "ROBERT SMITH", Level::kNickname},
      {"SMITH BILL", "WILLIAM SMITH", Level::kNickname},
      {"LIZ A JONES", "ELIZABETH A JONES", Level::kNickname},
      {"BETH JONES", "LIZ JONES", Level::kNickname},  // two short forms
      {"JOHN SMITH", "JOHN SMYTH", Level::kClose},
      {"JOHN SMITH", "JHON SMITH", Level::kClose},
      {"JOHN A SMITH", "JOHN SMIHT", Level::kClose},
      {"MARYANN SMITH", "MARY ANN SMITH", Level::kClose},
      {"J SMITH", "JOHN SMITH", Level::kInitials},
      {"JOHN A SMITH", "JOHN SMITH", Level::kInitials},
      {"J A SMITH", "JOHN ALLEN SMITH", Level::kInitials},
      {"JOHN A SMITH", "JOHN B SMITH", Level::kSharedWord},
      {"JANE SMITH", "JOHN SMITH", Level::kSharedWord},
      {"JOHN SMITH", "JOHN SMITH JONES", Level::kSharedWord},
      {"ROBERTA JOHNSON", "ROBBIE JONSEN", Level::kSimilar},
      {"BOB SMITH", "ROBERT JONES", Level::kDifferent},
      {"DARK KNIGHT", "MARY JONES", Level::kDifferent},
      {"", "BOB SMITH", Level::kBlank},
      {"BOB SMITH", "", Level::kBlank},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelName(CompareNames(c.a, c.b)), LevelName(c.level))
        << c.a << " / " << c.b;
    EXPECT_EQ(LevelName(CompareNames(c.b, c.a)), LevelName(c.level))
        << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace bbs

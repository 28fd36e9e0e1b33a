#include "dupreview/fields/name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
      {"JANE SMITH", "JOHN SMITH", Level::kFamilyNameOnly},
      {"JOHN SMITH", "JOHN SMITH JONES", Level::kGivenNameOnly},
      {"ROBERTA JOHNSON", "ROBBIE JONSEN", Level::kSimilar},
      {"BOB SMITH", "ROBERT JONES", Level::kGivenNameOnly},
      {"BOB SMITH", "MARY JONES", Level::kDifferent},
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

// A user whose user_id is `stored`, normalised as a run reads it.
Person Named(std::string_view stored) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kUserId.offset, stored.data(),
              std::min(stored.size(), UserIdRecord::kUserId.width));
  return PersonOfUser(record, 1);
}

// Different people a reviewer could take for one, beside one person's
// slips that must not be taken for them: each pair's names as typed.
TEST(NameTest, LookAlikesAndOnePersonsSlips) {
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      // Twins and other people of one household.
      {"MARY SMITH", "JOHN SMITH", Level::kFamilyNameOnly},
      {"Mary A. Smith", "John A. Smith", Level::kFamilyNameOnly},
      {"SMITH, MARY", "DAVID L SMITH", Level::kFamilyNameOnly},
      {"J SMITH", "MARY SMITH", Level::kFamilyNameOnly},  // not her initial
      {"SUSAN EVANS", "JERRY S EVANS", Level::kFamilyNameOnly},
      {"JAMES SMITH", "DAVID SMITH", Level::kFamilyNameOnly},
      // ... one of them with a slip in the family name.
      {"MICHELLE GRUIFECKI", "BONNIE GRUITECKI", Level::kFamilyNameOnly},
      {"GARYY A DAVJS", "DONALD DAVIS", Level::kFamilyNameOnly},
      {"MARY SMIHT", "JOHN SMITH", Level::kFamilyNameOnly},
      // Fathers and sons of one name.
      {"JOHN SMITH JR", "JOHN SMITH SR", Level::kOtherGeneration},
      {"Smith Sr., John", "JOHN SMITH II", Level::kOtherGeneration},
      {"JOHN SMITH III", "JOHN SMITH JR", Level::kOtherGeneration},
      {"BOB SMITH JR", "ROBERT SMITH SR", Level::kOtherGeneration},
      {"JOHN SMYTH JR", "JOHN SMITH SR", Level::kOtherGeneration},
      // A marriage: the given name kept, another family name.
      {"MARY SMITH", "MARY JONES", Level::kGivenNameOnly},
      {"MARY A SMITH", "MARY JONES", Level::kGivenNameOnly},
      // One person's slips.
      {"JOHN SMITH JR", "JOHN SMITH", Level::kExact},  // JR dropped later
      {"JOHN SMITH JR", "JOHN SMITH II", Level::kExact},
      {"JOHN SMITH JR", "JOHM SMITH", Level::kClose},
      {"JOHN SMITH SR", "J SMITH", Level::kInitials},
      {"J SMITH", "JOHN SMITH", Level::kInitials},
      {"BOB SMITH", "ROBERT SMITH", Level::kNickname},
      {"CHRIS SMITH", "CHRISTOPHER SMITH", Level::kNickname},
      {"ANN SMITH", "ANA SMITH", Level::kSharedWord},      // a slip, short
      {"JON A SMITH", "JAN B SMITH", Level::kSharedWord},  // a slip, short
      {"MICHEAL SMITH", "MICHAEL SMITH", Level::kClose},
      {"AMY SMITH", "AMI SMITH", Level::kSharedWord},         // a slip, short
      {"TMORHY SMITH", "TIMOTHY SMITH", Level::kSharedWord},  // two slips
      {"CATE SMITH", "CATHERINE SMITH", Level::kNickname},
      {"IERRY SMITH", "GERALD SMITH", Level::kSharedWord},     // JERRY mistyped
      {"JPEY A SMITH", "JOSEPH A SMITH", Level::kSharedWord},  // JOEY
      {"DOUG SMITH", "DOUGLAS JONES", Level::kGivenNameOnly},
      {"AL SMITH", "ALFONSO SMITH", Level::kSharedWord},  // a beginning
      {"J ROBERT SMITH", "BOB SMITH", Level::kNickname},  // by his middle
      {"MARY SMITH", "MARY SMITH JONES", Level::kGivenNameOnly},
      {"W SMITH", "BILL SMITH", Level::kSharedWord},  // W for WILLIAM
      {"MARY SMIHT", "MAYR SMITH", Level::kClose},    // slips in both
      // Strangers: neither name a slip of the other's.
      {"MARY SMITH", "JOHN SMALL", Level::kDifferent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelName(CompareNameFields(Named(c.a), Named(c.b))),
              LevelName(c.level))
        << c.a << " / " << c.b;
    EXPECT_EQ(LevelName(CompareNameFields(Named(c.b), Named(c.a))),
              LevelName(c.level))
        << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace bbs

#include "dupreview/compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace bbs {
namespace {

TEST(CompareTest, JaroWinklerMatchesPublishedValues) {
  struct Case {
    std::string_view a, b;
    double similarity;
  } cases[] = {
      {"MARTHA", "MARHTA", 0.9611},  {"DWAYNE", "DUANE", 0.84},
      {"DIXON", "DICKSONX", 0.8133}, {"JONES", "JONES", 1.0},
      {"ABC", "XYZ", 0.0},           {"", "A", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(JaroWinkler(c.a, c.b), c.similarity, 0.0001)
        << c.a << " " << c.b;
    EXPECT_NEAR(JaroWinkler(c.b, c.a), c.similarity, 0.0001);
  }
}

TEST(CompareTest, NameLevels) {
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

TEST(CompareTest, BirthdayLevels) {
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"03/14/62", "03/14/62", Level::kExact},
      {"03/04/62", "04/03/62", Level::kDayMonthSwapped},
      {"03/14/62", "03/15/62", Level::kOneDigit},
      {"03/14/62", "03/14/26", Level::kOneDigit},  // year digits swapped
      {"03/14/62", "03/41/62", Level::kBlank},     // 41 is no day
      {"12/13/62", "12/31/62", Level::kOneDigit},
      {"03/14/62", "03/14/61", Level::kOneDigit},  // also a year off
      {"03/14/60", "03/14/59", Level::kYearOneOff},
      {"03/14/99", "03/14/00", Level::kYearOneOff},
      {"03/14/62", "07/22/70", Level::kDifferent},
      {"03/14/62", "", Level::kBlank},
      {"00/00/00", "03/14/62", Level::kBlank},
  };
  for (const Case& c : cases) {
    Birthday a = BirthdayOf(c.a), b = BirthdayOf(c.b);
    EXPECT_EQ(LevelName(CompareBirthdays(a, b)), LevelName(c.level))
        << c.a << " / " << c.b;
    EXPECT_EQ(LevelName(CompareBirthdays(b, a)), LevelName(c.level));
  }
}

Person WithStreet(std::string_view street) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kStreetAddress.offset,
              street.data(), street.size());
  return PersonOfUser(record, 1);
}

TEST(CompareTest, StreetLevels) {
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"123 Main Street", "123 MAIN ST", Level::kExact},
      {"123 Main St", "123 Mian St", Level::kClose},
      {"123 Main St", "132 Main St", Level::kClose},
      {"123 Main St", "123 Main St Apt 4", Level::kClose},
      {"123 Main St", "123 Maine Ave", Level::kNumberCloseName},
      {"123 Main St", "88 Main St", Level::kSameName},
      {"123 Main St", "9 Oak Rd", Level::kDifferent},
      {"123 Main St", "123 Oak Rd", Level::kDifferent},
      {"", "123 Main St", Level::kBlank},
  };
  for (const Case& c : cases) {
    Person a = WithStreet(c.a), b = WithStreet(c.b);
    EXPECT_EQ(LevelName(CompareStreets(a, b)), LevelName(c.level))
        << c.a << " / " << c.b;
    EXPECT_EQ(LevelName(CompareStreets(b, a)), LevelName(c.level));
  }
}

TEST(CompareTest, PhoneLevelsTakeTheBestPairOfNumbers) {
  struct Case {
    std::vector<std::string_view> a, b;
    Level level;
  } cases[] = {
      {{"(217) 555-0199"}, {"217-555-0199"}, Level::kAllDigits},
      {{"555-0199"}, {"217-555-0199"}, Level::kLast7},
      {{"309-555-0199"}, {"217-555-0199"}, Level::kLast7},
      {{"217-555-0198"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-555-0919"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-556-0199"}, {"217-555-0199"}, Level::kTransposed},
      {{"217-444-0199"}, {"217-555-0199"}, Level::kLast4},
      {{"0199"}, {"217-555-0199"}, Level::kLast4},
      {{"217-555-1234"}, {"217-555-0199"}, Level::kDifferent},
      {{"217-555-1234", "", "217 555 0199 days"}, {"555-0199"}, Level::kLast7},
      {{"217-555-1234", "217-444-0199"}, {"217-555-0199"}, Level::kLast4},
      {{""}, {"217-555-0199"}, Level::kBlank},
      {{"0000"}, {"217-555-0199"}, Level::kBlank},
  };
  for (const Case& c : cases) {
    std::vector<PhoneDigits> a, b;
    for (std::string_view text : c.a) a.push_back(PhoneDigitsOf(text));
    for (std::string_view text : c.b) b.push_back(PhoneDigitsOf(text));
    EXPECT_EQ(LevelName(ComparePhones(a, b)), LevelName(c.level))
        << c.a[0] << " / " << c.b[0];
    EXPECT_EQ(LevelName(ComparePhones(b, a)), LevelName(c.level));
  }
}

TEST(CompareTest, LineLevels) {
  NewUserRecord record;
  auto sketch = [&](std::string_view text) {
    std::memset(record.bytes.data(), ' ', record.bytes.size());
    std::memcpy(record.bytes.data() + NewUserRecord::kMailLine2.offset,
                text.data(), text.size());
    return PersonOfRegistration(record, 1).line2;
  };
  struct Case {
    std::string_view a, b;
    Level level;
  } cases[] = {
      {"Springfield, IL 62701", "SPRINGFIELD IL 62701", Level::kExact},
      {"SPRINGFIELD IL 62701", "SPRINGFEILD IL 62701", Level::kClose},
      {"SPRINGFIELD IL 62701", "PEORIA IL 61602", Level::kDifferent},
      {"SPRINGFIELD IL 62701", "  ", Level::kBlank},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelName(CompareLines(sketch(c.a), sketch(c.b))),
              LevelName(c.level))
        << c.a << " / " << c.b;
  }
}

TEST(CompareTest, LevelNamesAndIndexesAreOneToOne) {
  std::set<std::string_view> names;
  for (int i = 0; i < kLevelKinds; ++i) {
    std::string_view name = LevelName(Level(i));
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(LevelNamed(name), Level(i));
  }
  EXPECT_EQ(LevelNamed("exactly"), std::nullopt);
  for (Field field : kFields) {
    EXPECT_EQ(FieldNamed(FieldName(field)), field);
    std::span<const Level> levels = LevelsOf(field);
    ASSERT_LE(levels.size(), size_t(kMostLevels));
    EXPECT_EQ(levels.front(), Level::kBlank);
    EXPECT_EQ(levels.back(), Level::kDifferent);
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(LevelIndex(field, levels[i]), int(i));
    }
  }
  EXPECT_EQ(LevelIndex(Field::kName, Level::kLast4), -1);
}

}  // namespace
}  // namespace bbs

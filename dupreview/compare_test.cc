/*
 * Checks that levels and fields turn into names and back without loss, and that comparing two
 * people in two steps gives what one whole comparison gives. The second test builds blank-filled
 * records through User, makes a Person of each and compares every ordered pair, a record with
 * itself included.
 */
#include "dupreview/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {
namespace {

TEST(CompareTest, LevelNamesAndIndexesAreOneToOne) {
  std::set<std::string_view> names;
  for (int i = 0; i < kLevelKinds; ++i) {
    std::string_view name = LevelName(Level(i));
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(LevelNamed(name), Level(i));
  }
  // LevelNamed must answer nullopt for a word that is no level's name, even one that starts like a
  // level.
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
  // kLast4 is not among the name field's levels, so the answer is -1 and not a position.
  EXPECT_EQ(LevelIndex(Field::kName, Level::kLast4), -1);
}

UserIdRecord User(std::string_view id, std::string_view birthday,
                  std::string_view street, std::string_view phone) {
  UserIdRecord record;
  // Filled with blanks first, because put copies only the value's own bytes. A value longer than
  // its field is cut at the width.
  record.bytes.fill(' ');
  auto put = [&](const FieldLayout& field, std::string_view value) {
    value.copy(record.bytes.data() + field.offset,
               std::min(value.size(), field.width));
  };
  put(UserIdRecord::kUserId, id);
  put(UserIdRecord::kBirthday, birthday);
  put(UserIdRecord::kStreetAddress, street);
  put(UserIdRecord::kPhone, phone);
  return record;
}

// The cheap fields and then the costly ones, as the scoring of very many
// candidates compares them, give the levels of one whole comparison; the
// cheap step leaves the costly fields blank.
TEST(CompareTest, CheapThenCostlyComparesAsAllFieldsDo) {
  std::vector<UserIdRecord> users = {
      User("JOHN SMITH", "04/12/61", "12 Oak St", "2175550142"),
      User("SMITH, JON", "12/04/61", "12 OAK STREET", "217-555-0142"),
      User("J SMITH", "04/12/62", "14 Oak St", "5550142"),
      User("MARY JONES", "", "", ""),
      User("", "11/30/58", "4400 N Lake Shore Dr", "3125550187"),
      User("BOB JONES", "11/30/58", "4400 LAKESHORE DR", "312 555 0178"),
  };
  for (size_t a = 0; a < users.size(); ++a) {
    for (size_t b = 0; b < users.size(); ++b) {
      Person fresh = PersonOfUser(users[a], long(a + 1));
      Person old = PersonOfUser(users[b], long(b + 1));
      Comparison two;
      Compare(fresh, old, FieldSet::kCheap, two);
      for (Field field : kFields) {
        if (RuleOf(field).cost == Cost::kCostly) {
          EXPECT_EQ(two[field], Level::kBlank) << FieldName(field);
        }
      }
      // The same object goes through both calls: the costly step must add its levels without
      // clearing the cheap ones.
      Compare(fresh, old, FieldSet::kCostly, two);
      EXPECT_TRUE(two == Compare(fresh, old)) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace bbs

/*
 * Checks the index against small files written to a scratch directory: which records match on
 * which field, when a build is refused for its budget, and whether a long run of matches stays
 * complete and in order. Records come from User and are written end to end, so a record's place in
 * the string is its number in the index. Expected matches are spelled in the short form that
 * Matches produces.
 */
#include "common/user_key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/file_table.h"
#include "common/memory_budget.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Pads each value with spaces to its field's width, or cuts it there, so an empty birthday is
// stored as eight spaces and is matched by a key of eight spaces.
std::string User(std::string birthday, std::string street, std::string phone4) {
  std::string record(UserIdRecord::kRecordLength, ' ');
  birthday.resize(8, ' ');
  street.resize(29, ' ');
  phone4.resize(4, ' ');
  record.replace(UserIdRecord::kBirthday.offset, 8, birthday);
  record.replace(UserIdRecord::kStreetAddress.offset, 29, street);
  record.replace(UserIdRecord::kPhone4.offset, 4, phone4);
  return record;
}

// The matches of `keys`, as "record" and a letter for each field shared:
// "3bps" for record 3 sharing all three.
std::string Matches(const UserKeyIndex& index, const UserKeys& keys) {
  std::string shown;
  index.ForEachMatch(keys, nullptr, [&](const KeyMatch& match) {
    shown += (shown.empty() ? "" : " ") + std::to_string(match.record) +
             (match.birthday ? "b" : "") + (match.phone4 ? "p" : "") +
             (match.street ? "s" : "");
  });
  return shown;
}

TEST(UserKeyIndexTest, MatchesRecordsByEachFieldInFileOrder) {
  ScratchDir dir;
  std::string users =
      User("01/02/61", "12 Oak", "1234") + User("", "12 Elm", "") +
      User("01/02/61", "12 OAK", "1234") + User("", "12 Olive", "5678");
  // A last record of 70 bytes: its street stops after 4 characters, its
  // phone4 is zero bytes.
  users += User("", "12 Oak", "1234").substr(0, 70);
  dir.WriteFile("users.dta", users);
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", UserIdRecord::kRecordLength);
  auto index = UserKeyIndex::Build(file, 4, kDefaultMemoryBudget);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->records(), 5);
  EXPECT_EQ(index->bytes(), off_t(users.size()));
  // Built with a count because a plain literal would end at its first zero byte. It has to outlive
  // the cases, whose keys are only views of it.
  const std::string nul4(4, '\0');
  // "none" stands for a field that no record shares. The street key "12 Oak St" is cut to "12 O",
  // so it finds "12 Olive" and the cut-off record 5 too, but not "12 Elm"; case counts, so "12
  // oak" finds nothing.
  struct Case {
    UserKeys keys;
    const char* matches;
  } cases[] = {
      {{"01/02/61", "none", "none"}, "1b 3b"},
      {{"        ", "none", "none"}, "2b 4b 5b"},
      {{"none", "1234", "none"}, "1p 3p"},
      {{"none", nul4, "none"}, "5p"},
      {{"none", "none", "12 Oak St"}, "1s 3s 4s 5s"},
      {{"none", "none", "12 Elm"}, "2s"},
      {{"none", "none", "12 oak"}, ""},
      {{"01/02/61", "5678", "12 E"}, "1b 2s 3b 4p"},
      {{"        ", "1234", "12 O"}, "1ps 2b 3ps 4bs 5bs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(*index, c.keys), c.matches)
        << c.keys.birthday << "/" << c.keys.phone4 << "/" << c.keys.street;
  }
}

TEST(UserKeyIndexTest, RefusedWhenOverTheBudget) {
  ScratchDir dir;
  std::string users;
  for (int i = 0; i < 100; ++i) users += User(std::to_string(i), "", "");
  dir.WriteFile("users.dta", users);
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", UserIdRecord::kRecordLength);
  // 16 bytes a record while it is built, and the key tables on top.
  EXPECT_EQ(UserKeyIndex::Build(file, 3, 1599), nullptr);
  // 100 records need 1600 bytes by the first estimate, so 1599 is refused before any record is
  // read, while 4000 passes it and is refused only by the check made during the pass.
  EXPECT_EQ(UserKeyIndex::Build(file, 3, 4000), nullptr) << "key tables";
  EXPECT_NE(UserKeyIndex::Build(file, 3, 1 << 20), nullptr);
}

// Matches more than one batch of the merge, prefetched from the mapping
// of the file, come whole and in order.
TEST(UserKeyIndexTest, ManyMatchesComeInFileOrder) {
  ScratchDir dir;
  std::string users;
  // Odd records share only the birthday and even ones only the phone4, so the merge has to switch
  // lists at every step. The 1000 matches fill seven batches of 128 and leave 104 for an eighth.
  for (int i = 1; i <= 1000; ++i) {
    users += i % 2 ? User("01/02/61", "", "") : User("", "", "1234");
  }
  dir.WriteFile("users.dta", users);
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", UserIdRecord::kRecordLength);
  auto index = UserKeyIndex::Build(file, 3, kDefaultMemoryBudget);
  ASSERT_NE(index, nullptr);
  RecordMap mapped(file, index->bytes());
  uint32_t expected = 1;
  index->ForEachMatch({"01/02/61", "1234", "none"}, &mapped,
                      [&](const KeyMatch& match) {
                        EXPECT_EQ(match.record, expected);
                        EXPECT_EQ(match.birthday, expected % 2 == 1);
                        EXPECT_EQ(match.phone4, expected % 2 == 0);
                        ++expected;
                      });
  // Proves that all 1000 visits took place; the checks inside the visitor would also pass if it
  // were never called.
  EXPECT_EQ(expected, 1001u);
}

}  // namespace
}  // namespace bbs

#include "common/user_key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/file_table.h"
#include "common/memory_budget.h"
#include "common/user_id_record.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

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

std::vector<uint32_t> List(std::span<const uint32_t> records) {
  return {records.begin(), records.end()};
}

TEST(UserKeyIndexTest, ListsRecordsByKeyInFileOrder) {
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
  EXPECT_EQ(List(index->Birthday("01/02/61")), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(List(index->Birthday("        ")),
            (std::vector<uint32_t>{2, 4, 5}));
  EXPECT_EQ(List(index->Phone4("1234")), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(List(index->Phone4(std::string(4, '\0'))),
            (std::vector<uint32_t>{5}));
  EXPECT_EQ(List(index->Street("12 Oak St")),
            (std::vector<uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(List(index->Street("12 Elm")), (std::vector<uint32_t>{2}));
  EXPECT_EQ(List(index->Street("12 oak")), (std::vector<uint32_t>{}));
}

TEST(UserKeyIndexTest, RefusedWhenOverTheBudget) {
  ScratchDir dir;
  std::string users;
  for (int i = 0; i < 100; ++i) users += User(std::to_string(i), "", "");
  dir.WriteFile("users.dta", users);
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", UserIdRecord::kRecordLength);
  EXPECT_EQ(UserKeyIndex::Build(file, 3, 100 * 16 - 1), nullptr);
  EXPECT_EQ(UserKeyIndex::Build(file, 3, 4000), nullptr) << "key tables";
  EXPECT_NE(UserKeyIndex::Build(file, 3, 1 << 20), nullptr);
}

TEST(UserKeyIndexTest, MergesListsInFileOrder) {
  std::vector<uint32_t> a = {1, 4, 9}, b = {4, 5}, c = {2, 4, 9, 12};
  std::string visited;
  std::string prefetched;
  ForEachInFileOrder(
      a, b, c, [&](long m) { prefetched += std::to_string(m) + " "; },
      [&](const KeyMatch& match) {
        visited += std::to_string(match.record) + (match.first ? "a" : "") +
                   (match.second ? "b" : "") + (match.third ? "c" : "") + " ";
      });
  EXPECT_EQ(visited, "1a 2c 4abc 5b 9ac 12c ");
  EXPECT_EQ(prefetched, "1 2 4 5 9 12 ");
  // Lists longer than one batch of the merge.
  std::vector<uint32_t> odd, even, all;
  for (uint32_t m = 1; m <= 1000; ++m) (m % 2 ? odd : even).push_back(m);
  ForEachInFileOrder(
      odd, even, {}, [](long) {},
      [&](const KeyMatch& match) { all.push_back(match.record); });
  ASSERT_EQ(all.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

}  // namespace
}  // namespace bbs

// dupfinder and crosscheck find their pairs through an index of
// "userid.dta" when it fits the memory budget, and otherwise compare every
// pair reading "userid.dta" in blocks (one record a block when the budget
// is below one record). On small made-up boards full of blank fields, equal
// IDs, shared keys and partial last records, every path must give the
// report that the plain walk below gives, byte for byte (phone4 derived as
// dupfinder derives it, see dupfinder/phone4_test.cc).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/new_user_record.h"
#include "common/phone4.h"
#include "common/user_id_record.h"
#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

constexpr int kNewLength = NewUserRecord::kRecordLength;
constexpr int kOldLength = UserIdRecord::kRecordLength;

// The memory budgets that pick the paths: an index (of userid.dta, or in
// crosscheck of a userid.dup less than half its size), the walk in blocks
// of a few records, and the walk one record at a time.
const char* const kBudgets[] = {
    "BBS_MEMORY_BUDGET=256M", "BBS_MEMORY_BUDGET=1000", "BBS_MEMORY_BUDGET=1"};

// Field values drawn from small sets, so that most pairs share something;
// "" is a blank field and "~" a field of zero bytes.
const char* const kUserIds[] = {"ANN", "BOB", "CAROL", "", "ANN ", "~"};
const char* const kBirthdays[] = {"", "01/02/61", "01/02/6", "~", "12/31/99"};
const char* const kPhones[] = {"",         "555-1234", "(312) 555-1234",
                               "5551234",  "555123",   "555-12345678901",
                               "1234",     "~",        "12 3",
                               "555 1234 "};
const char* const kPhone4s[] = {"", "1234", "123 ", "~", "5678", "12 3"};
const char* const kStreets[] = {"",       "12 Oak St", "12 Olive Rd", "12 OAK",
                                "12 Elm", "   x",      "1",           "12",
                                "~",      "12 O"};

class RandomRecords {
 public:
  explicit RandomRecords(uint32_t seed) : random_(seed) {}

  template <size_t N>
  std::string Pick(const char* const (&values)[N], size_t width) {
    std::string value = values[random_() % N];
    if (value == "~") return std::string(width, '\0');
    value.resize(width, ' ');
    return value;
  }

  // A record of `length` bytes whose unread bytes are noise.
  std::string Noise(size_t length) {
    std::string record(length, ' ');
    for (char& c : record) c = char(random_() % 3 == 0 ? random_() : ' ');
    return record;
  }

  static void Put(std::string& record, const FieldLayout& field,
                  const std::string& value) {
    record.replace(field.offset, field.width, value);
  }

  std::string NewUser() {
    std::string record = Noise(kNewLength);
    Put(record, NewUserRecord::kUserId, Pick(kUserIds, 29));
    Put(record, NewUserRecord::kBirthday, Pick(kBirthdays, 8));
    Put(record, NewUserRecord::kPhone, Pick(kPhones, 15));
    Put(record, NewUserRecord::kStreetAddress, Pick(kStreets, 29));
    return record;
  }

  std::string OldUser() {
    std::string record = Noise(kOldLength);
    Put(record, UserIdRecord::kUserId, Pick(kUserIds, 29));
    Put(record, UserIdRecord::kBirthday, Pick(kBirthdays, 8));
    Put(record, UserIdRecord::kStreetAddress, Pick(kStreets, 29));
    Put(record, UserIdRecord::kPhone, Pick(kPhones, 15));
    Put(record, UserIdRecord::kPhone4, Pick(kPhone4s, 4));
    return record;
  }

  // Up to `most` records, and now and then a last record cut short
  // (`cuts` holds the lengths it is cut to).
  std::string File(int most, std::string (RandomRecords::*make)(),
                   const std::vector<size_t>& cuts) {
    std::string bytes;
    int count = int(random_() % (most + 1));
    for (int i = 0; i < count; ++i) bytes += (this->*make)();
    if (random_() % 3 == 0) {
      size_t cut = cuts[random_() % cuts.size()];
      bytes += (this->*make)().substr(0, cut);
    }
    return bytes;
  }

  std::string NewUsers() {
    return File(8, &RandomRecords::NewUser,
                {1, 200, 230, 1014, 1015, 1016, 1017});
  }
  std::string OldUsers() {
    return File(40, &RandomRecords::OldUser, {1, 30, 66, 70, 139, 140, 142});
  }

 private:
  std::mt19937 random_;
};

// Record n (from 0) of `file`, `length` bytes, zero bytes past the end.
std::string RecordOf(const std::string& file, size_t n, size_t record_length,
                     size_t length) {
  std::string record = file.substr(n * record_length, length);
  record.resize(length, '\0');
  return record;
}

size_t RecordsIn(const std::string& file, size_t record_length) {
  return (file.size() + record_length - 1) / record_length;
}

std::string Field(const std::string& record, const FieldLayout& field) {
  return record.substr(field.offset, field.width);
}

std::string Possdup(const std::string& board, const std::string& users) {
  std::string out = "POSSIBLE DUPLICATE REPORT FOR 03-05-1996\r\n";
  for (size_t n = 0; n < RecordsIn(board, kNewLength); ++n) {
    std::string fresh = RecordOf(board, n, kNewLength, 1016);
    std::string id = Field(fresh, NewUserRecord::kUserId);
    std::string birthday = Field(fresh, NewUserRecord::kBirthday);
    std::string phone = Field(fresh, NewUserRecord::kPhone);
    std::string street = Field(fresh, NewUserRecord::kStreetAddress);
    for (size_t m = 0; m < RecordsIn(users, kOldLength); ++m) {
      std::string old = RecordOf(users, m, kOldLength, kOldLength);
      std::string old_id = Field(old, UserIdRecord::kUserId);
      std::string old_street = Field(old, UserIdRecord::kStreetAddress);
      if (birthday == Field(old, UserIdRecord::kBirthday)) {
        out += "New user: " + id + birthday + "\r\n";
        out += "Old user: " + old_id + Field(old, UserIdRecord::kBirthday) +
               "\r\n \r\n";
      }
      if (DerivePhone4(phone) == Field(old, UserIdRecord::kPhone4)) {
        out += "New user: " + id + phone + "\r\n";
        out +=
            "Old user: " + old_id + Field(old, UserIdRecord::kPhone) + "\r\n";
        out += "Match on Phone4: " + Field(old, UserIdRecord::kPhone4) +
               "\r\n \r\n";
      }
      if (street.substr(0, 3) == old_street.substr(0, 3)) {
        out += "New user: " + id + street + "\r\n";
        out += "Old user: " + old_id + old_street + "\r\n";
        out += "Match on Left Address (3): " + old_street.substr(0, 3) +
               "\r\n \r\n";
      }
    }
  }
  return out;
}

std::string Cuposdup(const std::string& olds, const std::string& news) {
  std::string out;
  for (size_t n = 0; n < RecordsIn(news, kOldLength); ++n) {
    std::string fresh = RecordOf(news, n, kOldLength, kOldLength);
    for (size_t m = 0; m < RecordsIn(olds, kOldLength); ++m) {
      std::string old = RecordOf(olds, m, kOldLength, kOldLength);
      std::string id = Field(fresh, UserIdRecord::kUserId);
      std::string old_id = Field(old, UserIdRecord::kUserId);
      if (id == old_id) continue;
      std::string users =
          "New user: " + id + "\r\nOld user: " + old_id + "\r\n";
      std::string street = Field(fresh, UserIdRecord::kStreetAddress);
      std::string old_street = Field(old, UserIdRecord::kStreetAddress);
      if (Field(fresh, UserIdRecord::kBirthday) ==
          Field(old, UserIdRecord::kBirthday)) {
        out += users + "Match on Birthday " +
               Field(fresh, UserIdRecord::kBirthday) + "\r\n \r\n";
      }
      if (Field(fresh, UserIdRecord::kPhone4) ==
          Field(old, UserIdRecord::kPhone4)) {
        out += users + "Match on Phone4 " + Field(old, UserIdRecord::kPhone4) +
               "\r\n \r\n";
      }
      if (street.substr(0, 4) == old_street.substr(0, 4)) {
        out += users + "Match on Left Addr (4) " + old_street.substr(0, 4) +
               "\r\nNew User Addr. " + street + "\r\nOld User Addr. " +
               old_street + "\r\n \r\n";
      }
    }
  }
  return out;
}

// Boards [first, first + count) of the seeded series.
class MatchingPathsTest : public testing::TestWithParam<uint32_t> {};

constexpr uint32_t kBoardsPerShard = 40;

TEST_P(MatchingPathsTest, EveryPathGivesThePlainWalksBytes) {
  for (uint32_t seed = GetParam(); seed < GetParam() + kBoardsPerShard;
       ++seed) {
    SCOPED_TRACE("board " + std::to_string(seed));
    RandomRecords board(seed);
    ScratchDir dir;
    std::string registrations = board.NewUsers();
    std::string users = board.OldUsers();
    // userid.dup: users of its own and copies of some of userid.dta's; on
    // every other board only a few, so that it is the shorter file.
    std::string dups = board.OldUsers();
    for (size_t m = 0; m + kOldLength <= users.size(); m += 3 * kOldLength) {
      dups.insert(0, users.substr(m, kOldLength));
    }
    if (seed % 2 == 1)
      dups.resize(std::min(dups.size(), size_t(seed % 7 * 100)));
    dir.WriteFile("bbssup.txt", registrations);
    dir.WriteFile("userid.dta", users);
    dir.WriteFile("userid.dup", dups);
    const std::string possdup = Possdup(registrations, users);
    const std::string cuposdup = Cuposdup(users, dups);
    for (const char* budget : kBudgets) {
      SCOPED_TRACE(budget);
      RunOptions options;
      options.env = {budget};
      for (const char* program : {"dupfinder", "crosscheck"}) {
        RunResult result = RunProgram(program, dir.path(), options);
        EXPECT_EQ(result.status, 0) << program;
        EXPECT_EQ(result.out, "") << program;
      }
      EXPECT_EQ(dir.ReadFile("possdup.rpt"), possdup);
      EXPECT_EQ(dir.ReadFile("cuposdup.rpt"), cuposdup);
    }
    EXPECT_EQ(dir.ReadFile("bbssup.txt"), registrations);
    EXPECT_EQ(dir.ReadFile("userid.dta"), users);
    EXPECT_EQ(dir.ReadFile("userid.dup"), dups);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, MatchingPathsTest,
                         testing::Range(uint32_t(0), uint32_t(320),
                                        kBoardsPerShard),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "From" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace bbs::e2e

namespace bbs::e2e {
namespace {

// A userid.dup much shorter than userid.dta is indexed, and the pairs found
// kept until they are written in report order; when they come to more than
// userid.dta has records, that is given up, unwritten, for an index of
// userid.dta or, where that does not fit either, the walk. Each way gives
// the walk's report.
TEST(CrosscheckPairsTest, TooManyPairsAreGivenUpForAnotherPath) {
  struct Case {
    const char* what;
    int users;
  };
  // Each record of userid.dup pairs on its blank birthday with every user.
  // Within a budget of 120K an index of 2000 users fits, one of 5200 not.
  const Case cases[] = {
      {"then through the index of userid.dta", 2000},
      {"then through the walk", 5200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string users, dups;
    auto record = [](const std::string& id, const std::string& street,
                     const std::string& phone4) {
      std::string r(kOldLength, ' ');
      r.replace(UserIdRecord::kUserId.offset, id.size(), id);
      r.replace(UserIdRecord::kStreetAddress.offset, street.size(), street);
      r.replace(UserIdRecord::kPhone4.offset, phone4.size(), phone4);
      return r;
    };
    for (int j = 0; j < c.users; ++j) {
      users += record("USER " + std::to_string(j), "S" + std::to_string(j % 50),
                      std::to_string(j % 100));
    }
    for (int i = 0; i < 12; ++i) {
      dups += record("DUP " + std::to_string(i), "S" + std::to_string(i),
                     std::to_string(i * 7));
    }
    dir.WriteFile("userid.dta", users);
    dir.WriteFile("userid.dup", dups);
    RunOptions walk;
    walk.env = {"BBS_MEMORY_BUDGET=1"};
    ASSERT_EQ(RunProgram("crosscheck", dir.path(), walk).status, 0);
    const std::string expected = dir.ReadFile("cuposdup.rpt");
    ASSERT_GT(expected.size(), size_t(12 * c.users * 80));
    RunOptions runs;
    runs.env = {"BBS_MEMORY_BUDGET=120K"};
    RunResult result = RunProgram("crosscheck", dir.path(), runs);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(dir.ReadFile("cuposdup.rpt") == expected);
  }
}

}  // namespace
}  // namespace bbs::e2e

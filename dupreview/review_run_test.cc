/*
 * Compares every ordered pair of six sample users in two ways, through CheapLevels followed by
 * AddCostlyLevels and through Compare, and expects equal results. AddCostlyLevels works on the
 * Comparison CheapLevels returned, so the two run in that order on the same two records.
 */
#include "dupreview/review_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bbs {
namespace {

UserIdRecord User(std::string_view id, std::string_view birthday,
                  std::string_view street, std::string_view phone) {
  UserIdRecord record;
  record.bytes.fill(' ');
  auto put = [&](const FieldLayout& field, std::string_view value) {
    // Bytes past a short value keep the spaces of the fill above; a long value is cut at the
    // field's width so that it cannot spill into the next field.
    value.copy(record.bytes.data() + field.offset,
               std::min(value.size(), field.width));
  };
  put(UserIdRecord::kUserId, id);
  put(UserIdRecord::kBirthday, birthday);
  put(UserIdRecord::kStreetAddress, street);
  put(UserIdRecord::kPhone, phone);
  return record;
}

// The two steps the scoring of very many candidates takes give the levels
// Compare gives.
TEST(ReviewRunTest, TheTwoStepsCompareAsCompareDoes) {
  std::vector<UserIdRecord> users = {
      User("JOHN SMITH", "04/12/61", "12 Oak St", "2175550142"),
      User("SMITH, JON", "12/04/61", "12 OAK STREET", "217-555-0142"),
      User("J SMITH", "04/12/62", "14 Oak St", "5550142"),
      User("MARY JONES", "", "", ""),
      User("", "11/30/58", "4400 N Lake Shore Dr", "3125550187"),
      User("BOB JONES", "11/30/58", "4400 LAKESHORE DR", "312 555 0178"),
  };
  for (size_t a = 0; a < users.size(); ++a) {
    // Starts at 0, not at a + 1, so both orders and each record against itself are tried.
    for (size_t b = 0; b < users.size(); ++b) {
      Person fresh = PersonOfUser(users[a], long(a + 1));
      Person old = PersonOfUser(users[b], long(b + 1));
      Comparison two = CheapLevels(fresh, old);
      AddCostlyLevels(fresh, old, two);
      EXPECT_TRUE(two == Compare(fresh, old)) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace bbs

#include "dupreview/fields/street.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "dupreview/compare.h"

namespace bbs {
namespace {

Person WithStreet(std::string_view street) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kStreetAddress.offset,
              street.data(), street.size());
  return PersonOfUser(record, 1);
}

TEST(StreetTest, Levels) {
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

}  // namespace
}  // namespace bbs

/*
 * Checks CompareStreets against a table of street pairs and the level each must get. Each street
 * is put in the street field of an otherwise blank user record and made a Person by PersonOfUser
 * before it is compared, so the cases cover the reading of the street as well as the comparison.
 */
#include "dupreview/fields/street.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "dupreview/compare.h"

namespace bbs {
namespace {

// The spaces make the other fields blank and pad a short street. The copy is as long as `street`,
// so a case has to fit within the street field.
Person WithStreet(std::string_view street) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kStreetAddress.offset,
              street.data(), street.size());
  return PersonOfUser(record, 1);
}

TEST(StreetTest, Levels) {
  // 123 against 132 is two digits swapped and still close, while 123 against 88 leaves only the
  // street's name in common. 12 Oak St and 12 Oak Ave are spelled much alike but are two kinds of
  // street, so they fall to number-close-name; where one side gives no kind, as in 123 Main, the
  // pair stays close. One side without a street name is enough to make the pair blank.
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
      // Another kind of street of one name: a town may have both.
      {"12 Oak St", "12 Oak Ave", Level::kNumberCloseName},
      {"1234 Washington St", "1234 Washington Ave", Level::kNumberCloseName},
      {"12 St Charles", "12 St Charles Ave", Level::kClose},
      {"123 Main St", "123 Main", Level::kClose},
      // A street without a street name says nothing of where.
      {"12", "12", Level::kBlank},
      {"12 A", "12 A", Level::kBlank},
      {"#12", "12", Level::kBlank},
      {"APT 4", "Apt. 4", Level::kBlank},
      {"12-14", "12-14", Level::kBlank},
      {"12", "12 Oak St", Level::kBlank},
      {"PO Box", "P.O. Box", Level::kBlank},
      // One box however written; its number is the house number.
      {"PO BOX 12", "P.O. Box 12", Level::kExact},
      {"PO BOX 12", "po box #12", Level::kExact},
      {"PO BOX 12", "BOX12", Level::kExact},
      {"PO BOX 12", "POBOX 12", Level::kExact},
      {"PO BOX 12", "P O B 12", Level::kExact},
      {"PO BOX 12", "PO DRAWER 12", Level::kExact},
      {"PO BOX 12", "Post Office Box 12", Level::kExact},
      {"RR 2 BOX 12", "BOX 12 RR 2", Level::kExact},
      {"RR 2 BOX 12", "Rural Route 2, Box 12", Level::kExact},
      {"RR 2 BOX 12", "RTE 2 BOX 12", Level::kExact},
      {"HC 1 BOX 5", "HCR 1 Box 5", Level::kExact},
      {"PMB 12", "pmb #12", Level::kExact},
      {"PO BOX 12", "PO BOX 13", Level::kClose},
      {"PO BOX 12", "PO BOX 21", Level::kClose},
      {"PO BOX 1234", "PO BOX 1235", Level::kClose},
      {"PO BOX 1234", "PO BOXX 1234", Level::kClose},  // a box word mistyped
      {"12 Main St Apt 3", "1 Main St Apt 23", Level::kDifferent},
      {"RR 2 BOX 12", "RR 2 BOX 13", Level::kClose},
      {"PO BOX 12", "PO BOX 345", Level::kSameName},
      {"RR 2 BOX 12", "RR 2 BOX 40", Level::kSameName},
      {"RR 2 BOX 12", "RR 2", Level::kSameName},
      // Boxes and streets that only look alike stay apart.
      {"BOX 12", "12 BOX ELDER RD", Level::kDifferent},
      {"PO BOX 12", "12 Main St", Level::kDifferent},
      {"PO BOX 12", "RR 2 BOX 12", Level::kDifferent},
      {"PO BOX 12", "PMB 12", Level::kDifferent},
      {"PO BOX 12", "HC 1 BOX 12", Level::kDifferent},
      {"RR 2 BOX 12", "RR 5 BOX 300", Level::kDifferent},
      {"Route 66", "RR 66", Level::kDifferent},
  };
  for (const Case& c : cases) {
    Person a = WithStreet(c.a), b = WithStreet(c.b);
    EXPECT_EQ(LevelName(CompareStreets(a, b)), LevelName(c.level))
        << c.a << " / " << c.b;
    // The table gives each pair in one order only; the swapped call catches a rule that looks at
    // one side alone.
    EXPECT_EQ(LevelName(CompareStreets(b, a)), LevelName(c.level));
  }
}

}  // namespace
}  // namespace bbs

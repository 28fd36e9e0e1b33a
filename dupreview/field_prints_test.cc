/*
 * Checks that prints alone are enough to name the changed fields of each record, and that the text
 * cell reads back to the same prints and is refused when malformed. Both tests build raw fields by
 * hand with User, which varies name, street and phone and keeps the rest fixed, so a reported
 * change can come from nothing else.
 */
#include "dupreview/field_prints.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

RawFields User(std::string_view name, std::string_view street,
               std::string_view phone) {
  RawFields raw;
  raw.name = name;
  raw.birthday = "04/12/61";
  raw.street = street;
  // The second phone is filled for each user, so a record given an empty first phone still has one
  // to hash.
  raw.phones = {phone, "0142", {}};
  raw.line2 = "JOHN Q. SMITH";
  raw.line4 = "SPRINGFIELD IL 62701";
  return raw;
}

// Which field of which record changed, from the prints alone.
TEST(FieldPrintsTest, NameTheFieldsThatChanged) {
  const RawFields fresh = User("JOHN SMITH", "12 Oak St", "(217) 555-0142");
  const RawFields old = User("JOHN SMITH", "12 Oak St", "(217) 555-0142");
  const PairPrints then = PairPrintsOf(fresh, old);
  struct Case {
    const char* what;
    RawFields fresh, old;
    std::string words;
  } cases[] = {
      {"nothing", fresh, old, ""},
      {"the new street", User("JOHN SMITH", "14 Oak St", "(217) 555-0142"), old,
       "street of the new record"},
      {"both phones, the old name", fresh,
       User("JON SMITH", "12 Oak St", "(217) 555-0143"),
       "name of the old record, phone of the old record"},
      {"a trailing blank counts",
       User("JOHN SMITH ", "12 Oak St", "(217) 555-0142"),
       User("JOHN SMITH", "12 Oak St ", "(217) 555-0142"),
       "name of the new record, street of the old record"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        ChangedFieldsText(ChangedFields(then, PairPrintsOf(c.fresh, c.old))),
        c.words)
        << c.what;
  }
  // Any of a record's phone fields is its phone.
  RawFields other = fresh;
  other.phones[1] = "0143";
  EXPECT_EQ(ChangedFields(then, PairPrintsOf(other, old)),
            1u << size_t(Field::kPhone));
}

TEST(FieldPrintsTest, TheCellReadsBackAndRefusesWhatItIsNot) {
  const PairPrints prints =
      PairPrintsOf(User("A", "1 B St", "555-0100"), User("C", "2 D St", ""));
  const std::string text = PairPrintsText(prints);
  PairPrints read;
  std::string why;
  ASSERT_TRUE(ParsePairPrints(text, &read, &why)) << why;
  EXPECT_EQ(read, prints);
  // In turn: nothing at all, a last print one digit short, text after the last field, the last
  // field missing, and a Z in place of the first hex digit. The good cell was compared before
  // this, since a failed parse may overwrite part of the result.
  for (std::string bad : {std::string(""), text.substr(0, text.size() - 1),
                          text + ";x", text.substr(0, text.rfind(';')),
                          "name" + text.substr(4, 1) + "Z" + text.substr(6)}) {
    EXPECT_FALSE(ParsePairPrints(bad, &read, &why)) << bad;
  }
  std::string upper = text;
  // Upper-casing changes the field names along with the digits, so the cell is already refused at
  // its first name.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(ParsePairPrints(upper, &read, &why));
}

}  // namespace
}  // namespace bbs

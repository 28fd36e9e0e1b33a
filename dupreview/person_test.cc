/*
 * Checks how both kinds of record become a Person, and how a pair of records gets its fingerprint.
 * Put, Registration and User build space-filled record images in memory with chosen text in chosen
 * fields, so no board file is needed. Most tests walk a table of stored and expected forms,
 * passing records to PersonOfRegistration or PersonOfUser, or text straight to PhoneDigitsOf and
 * BirthdayOf. The last two tests work on the raw field bytes instead, where padding counts. A row
 * that fails an EXPECT prints its stored text and the loop goes on.
 */
#include "dupreview/person.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/fnv1a.h"

namespace bbs {
namespace {

// Text starts at the field's first byte with spaces after it. Text longer than the field is cut at
// its width, so a long case string cannot spill into the next field.
void Put(std::span<char> image, const FieldLayout& field,
         std::string_view value) {
  std::memset(image.data() + field.offset, ' ', field.width);
  std::memcpy(image.data() + field.offset, value.data(),
              std::min(value.size(), field.width));
}

NewUserRecord Registration(std::string_view name, std::string_view birthday,
                           std::string_view street, std::string_view phone,
                           std::string_view cid = "",
                           std::string_view voice = "") {
  NewUserRecord record;
  // Spaces go everywhere first, so a field without an argument, such as a mail line, reads as
  // blank and the fingerprint tests start from known bytes.
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  Put(record.bytes, NewUserRecord::kUserId, name);
  Put(record.bytes, NewUserRecord::kBirthday, birthday);
  Put(record.bytes, NewUserRecord::kStreetAddress, street);
  Put(record.bytes, NewUserRecord::kPhone, phone);
  Put(record.bytes, NewUserRecord::kCidPhone, cid);
  Put(record.bytes, NewUserRecord::kVoicePhone, voice);
  return record;
}

// The birthday and the street have no argument here and stay blank; a test that needs a user's
// street writes that field itself.
UserIdRecord User(std::string_view name, std::string_view phone,
                  std::string_view phone4) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  Put(record.bytes, UserIdRecord::kUserId, name);
  Put(record.bytes, UserIdRecord::kPhone, phone);
  Put(record.bytes, UserIdRecord::kPhone4, phone4);
  return record;
}

// Titles and generations drop out and what follows a comma moves to the front: "Mr. Smith, Bob
// Jr." loses MR and JR, and SMITH, BOB becomes BOB SMITH. An apostrophe closes up (OBRIEN), while
// a hyphen or a dot parts words (OBRIEN KELLY, J R R). A name that is nothing but a title or
// generation keeps it, and one of punctuation alone comes out empty.
TEST(PersonTest, NamesIgnoreCasePunctuationTitlesAndCommaOrder) {
  struct Case {
    std::string_view stored, normalised;
  } cases[] = {
      {"  bob smith  ", "BOB SMITH"},
      {"Smith, Bob", "BOB SMITH"},
      {"Mr. Smith, Bob Jr.", "BOB SMITH"},
      {"O'Brien-Kelly, Mary Ann", "MARY ANN OBRIEN KELLY"},
      {"J.R.R. TOLKIEN", "J R R TOLKIEN"},
      {"\x82mile Zola", "EMILE ZOLA"},  // code page 437 e acute
      {"DR", "DR"},                     // a title alone is the name
      {"JR", "JR"},
      {"--- ...", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    NewUserRecord record = Registration(c.stored, "", "", "");
    EXPECT_EQ(PersonOfRegistration(record, 1).name.view(), c.normalised)
        << c.stored;
  }
}

// A generation may end the whole name or the part before the comma, and counts only as a whole
// word, so JRR stays in the name. In "JOHN SMITH II 2" the trailing 2 is dropped and does not hide
// the II.
TEST(PersonTest, GenerationIsKeptBesideTheName) {
  struct Case {
    std::string_view stored, normalised;
    Generation generation;
  } cases[] = {
      {"Bob Smith Jr.", "BOB SMITH", Generation::kJunior},
      {"SMITH SR, BOB", "BOB SMITH", Generation::kSenior},
      {"Mr. Smith, Bob Jr.", "BOB SMITH", Generation::kJunior},
      {"JOHN SMITH III", "JOHN SMITH", Generation::kIII},
      {"JOHN SMITH II 2", "JOHN SMITH", Generation::kII},  // board's number
      {"JOHN SMITH", "JOHN SMITH", Generation::kNone},
      {"JR", "JR", Generation::kNone},  // the whole name, not a generation
      {"JOHN JRR SMITH", "JOHN JRR SMITH", Generation::kNone},
  };
  for (const Case& c : cases) {
    Person registration =
        PersonOfRegistration(Registration(c.stored, "", "", ""), 1);
    Person user = PersonOfUser(User(c.stored, "", ""), 1);
    // Both record kinds must give the same name and generation for the same text, or one person's
    // two records would differ by their source alone.
    for (const Person& person : {registration, user}) {
      EXPECT_EQ(person.name.view(), c.normalised) << c.stored;
      // Compared as ints, so that a failure prints plain numbers.
      EXPECT_EQ(int(person.generation), int(c.generation)) << c.stored;
    }
  }
}

// The house number is the leading digits only: "45-B Oak Avenue Apt 3" gives 45, and the B goes to
// the street name. BOX is a post office box only with a number after it, so "12 Box Elder Rd"
// stays a street. Route without a box becomes RTE, and its number is part of the name, not a house
// number.
TEST(PersonTest, StreetsHaveOneFormForCommonAbbreviations) {
  struct Case {
    std::string_view stored, normalised, number, name;
  } cases[] = {
      {"123 North Main Street", "123 N MAIN ST", "123", "N MAIN ST"},
      {"123 n. main st.", "123 N MAIN ST", "123", "N MAIN ST"},
      {"45-B Oak Avenue Apt 3", "45 B OAK AVE APT 3", "45", "B OAK AVE APT 3"},
      {"9 Elm Boulevard", "9 ELM BLVD", "9", "ELM BLVD"},
      {"1 First Ct", "1 1ST CT", "1", "1ST CT"},
      {"77 Lakeview Drive", "77 LAKEVIEW DR", "77", "LAKEVIEW DR"},
      {"12 Box Elder Rd", "12 BOX ELDER RD", "12", "BOX ELDER RD"},
      {"Box Elder Rd", "BOX ELDER RD", "", "BOX ELDER RD"},
      {"Route 66", "RTE 66", "", "RTE 66"},  // a highway, no box on it
      {"1200 Rt. 9", "1200 RTE 9", "1200", "RTE 9"},
      {"123 Main St PO Box 5", "123 MAIN ST PO BOX 5", "123",
       "MAIN ST PO BOX 5"},
      {"   ", "", "", ""},
  };
  for (const Case& c : cases) {
    NewUserRecord record = Registration("X", "", c.stored, "");
    Person person = PersonOfRegistration(record, 1);
    EXPECT_EQ(person.street.view(), c.normalised) << c.stored;
    EXPECT_EQ(person.house_number(), c.number) << c.stored;
    EXPECT_EQ(person.street_name(), c.name) << c.stored;
  }
}

// One box, one form, whatever the writing: its number is the house number,
// the box (at the post office, on a route) the street's name.
TEST(PersonTest, BoxesHaveOneFormHoweverWritten) {
  // The box's number may touch the word (BOX12) or follow "#" or "No.", and the route may come
  // before or after the box: "BOX 12 RR 2" and "RR 2 BOX 12" both give number 12 on RR 2. A
  // route's number may also stand in front, as in "3 RR BOX 7". A route whose box has no number
  // keeps the route and has no house number.
  struct Case {
    std::string_view stored, normalised, number, name;
  } cases[] = {
      {"PO BOX 12", "PO BOX 12", "12", "PO"},
      {"P.O. Box 12", "PO BOX 12", "12", "PO"},
      {"p o box 12", "PO BOX 12", "12", "PO"},
      {"  P. O.  Box   #12 ", "PO BOX 12", "12", "PO"},
      {"PO BOX #12", "PO BOX 12", "12", "PO"},
      {"P.O.B. 12", "PO BOX 12", "12", "PO"},
      {"P O B 12", "PO BOX 12", "12", "PO"},
      {"POB 12", "PO BOX 12", "12", "PO"},
      {"POBOX 12", "PO BOX 12", "12", "PO"},
      {"pobox12", "PO BOX 12", "12", "PO"},
      {"BOX12", "PO BOX 12", "12", "PO"},
      {"Box 12", "PO BOX 12", "12", "PO"},
      {"BX 12", "PO BOX 12", "12", "PO"},
      {"Post Office Box 12", "PO BOX 12", "12", "PO"},
      {"PO Drawer 12", "PO BOX 12", "12", "PO"},
      {"Drawer 12", "PO BOX 12", "12", "PO"},
      {"PO Box No. 12", "PO BOX 12", "12", "PO"},
      {"PO 12", "PO BOX 12", "12", "PO"},
      {"PMB 12", "PMB 12", "12", "PMB"},
      {"RR 2 BOX 12", "RR 2 BOX 12", "12", "RR 2"},
      {"R.R. 2, Box 12", "RR 2 BOX 12", "12", "RR 2"},
      {"Rural Route 2 Box 12", "RR 2 BOX 12", "12", "RR 2"},
      {"RFD 2 BOX 12", "RR 2 BOX 12", "12", "RR 2"},
      {"Rte 2 Box 12", "RR 2 BOX 12", "12", "RR 2"},
      {"rr2 box12", "RR 2 BOX 12", "12", "RR 2"},
      {"BOX 12 RR 2", "RR 2 BOX 12", "12", "RR 2"},
      {"Box 12, R.R. #2", "RR 2 BOX 12", "12", "RR 2"},
      {"3 RR BOX 7", "RR 3 BOX 7", "7", "RR 3"},
      {"RR 2", "RR 2", "", "RR 2"},
      {"3 RR BOX", "RR 3", "", "RR 3"},
      {"HC 1 BOX 5", "HC 1 BOX 5", "5", "HC 1"},
      {"HCR 1 Box 5", "HC 1 BOX 5", "5", "HC 1"},
      {"Star Route 1, Box 5", "HC 1 BOX 5", "5", "HC 1"},
  };
  for (const Case& c : cases) {
    Person person =
        PersonOfRegistration(Registration("X", "", c.stored, ""), 1);
    EXPECT_EQ(person.street.view(), c.normalised) << c.stored;
    EXPECT_EQ(person.house_number(), c.number) << c.stored;
    EXPECT_EQ(person.street_name(), c.name) << c.stored;
  }
}

// A house number or a unit alone names no street: blank, as if nothing
// were written. A word that names one keeps the street.
TEST(PersonTest, StreetsWithoutAStreetNameAreBlank) {
  // The rows come in near pairs that mark the limit: "12 A" is a number and a unit, but "12 A St"
  // names a street; "12 N" is only a direction, but "N St" is a name. A box or rural route without
  // any number is blank too.
  struct Case {
    std::string_view stored;
    bool blank;
  } cases[] = {
      {"12", true},
      {"12 A", true},
      {"#12", true},
      {"12A", true},
      {"APT 4", true},
      {"Unit 4B", true},
      {"12-14", true},
      {"12 1/2", true},
      {"12 Apt 4", true},
      {"Suite 100", true},
      {"Lot 7", true},
      {"12 N", true},
      {"PO Box", true},
      {"Box", true},
      {"RR", true},
      {"---", true},
      {"12 A St", false},
      {"12 Main", false},
      {"12 1st", false},
      {"N St", false},
      {"Main St", false},
      {"Route 9", false},
      {"General Delivery", false},
  };
  for (const Case& c : cases) {
    // Built by hand because User() takes no street.
    UserIdRecord record;
    std::memset(record.bytes.data(), ' ', record.bytes.size());
    Put(record.bytes, UserIdRecord::kStreetAddress, c.stored);
    Person user = PersonOfUser(record, 1);
    Person registration =
        PersonOfRegistration(Registration("X", "", c.stored, ""), 1);
    for (const Person& person : {user, registration}) {
      EXPECT_EQ(person.street.blank(), c.blank)
          << c.stored << ": " << person.street.view();
      // A blank street must not leave its number behind: "12" gives an empty house_number() too,
      // so two such records cannot agree on a number alone.
      if (c.blank) {
        EXPECT_EQ(person.house_number(), "") << c.stored;
      }
    }
  }
}

// A leading 1 before ten digits is dropped, and digits after a full number are ignored, so neither
// "ext 12" nor the 6 of "6 PM" is added. Seven digits or four will do, two are too few, and one
// digit repeated is junk. An overlong run is cut to its first 15 digits.
TEST(PersonTest, PhoneDigitsComeOutOfFreeText) {
  struct Case {
    std::string_view text, digits;
  } cases[] = {
      {"(217) 555-0199 AFTER 6 PM", "2175550199"},
      {"1-217-555-0199", "2175550199"},
      {"217.555.0199 ext 12", "2175550199"},
      {"HOME 555-0199", "5550199"},
      {"555-0199", "5550199"},
      {"0199", "0199"},
      {"12", ""},        // too few digits
      {"0000", ""},      // junk
      {"999-9999", ""},  // junk
      {"NONE", ""},
      {"", ""},
      {"12345678901234567890", "123456789012345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhoneDigitsOf(c.text).text(), c.digits) << c.text;
  }
}

// Parts may be one digit or two, with slashes, dashes or no separator, and come out as two digits
// each. The order is month first and is not swapped to rescue a date: "14/03/62" is blank. A
// fourth part makes the text blank, but a zero byte at the end does no harm.
TEST(PersonTest, BirthdaysAreRealDatesOrBlank) {
  struct Case {
    std::string_view stored, date;
  } cases[] = {
      {"03/14/62", "03/14/62"},
      {"3/4/62", "03/04/62"},
      {"03-14-62", "03/14/62"},
      {"031462", "03/14/62"},
      {"02/29/63", "02/29/63"},  // no year is known to the century
      {"00/00/00", ""},
      {"13/01/62", ""},
      {"04/31/62", ""},
      {"14/03/62", ""},
      {"ABCDEFGH", ""},
      {"03/14", ""},
      {"", ""},
      {"03/14/62/1", ""},
      {std::string_view("03/14/62\0", 9), "03/14/62"},
  };
  // The row with the zero byte gives its length, 9, since a view made from the literal alone would
  // stop before that byte.
  for (const Case& c : cases) {
    EXPECT_EQ(BirthdayOf(c.stored).text(), c.date) << c.stored;
  }
}

TEST(PersonTest, ARegistrationKeepsEachOfItsNumbersOnce) {
  // The second number is the first in other punctuation, so comparing digits and not text removes
  // it. The third has a stray 5 after its ten digits, which must not join them.
  NewUserRecord record =
      Registration("A", "", "", "217-555-0199", "(217) 555-0199",
                   "work 309 555 1234 after 5");
  Person person = PersonOfRegistration(record, 7);
  EXPECT_EQ(person.record, 7);
  // An ASSERT, since the phones read below exist only if the count is right.
  ASSERT_EQ(person.phone_count, 2);
  EXPECT_EQ(person.phones[0].text(), "2175550199");
  EXPECT_EQ(person.phones[1].text(), "3095551234");
}

// "NONE" has no digits, so it gives way to phone4 just as an empty phone does. Phone4 has to be
// four digits in a row and not junk: "01 9" and "0000" give no phone at all.
TEST(PersonTest, AUsersPhone4StandsInOnlyForAPhoneWithoutDigits) {
  struct Case {
    std::string_view phone, phone4, digits;
  } cases[] = {
      {"217-555-0199", "9999", "2175550199"},
      {"", "0199", "0199"},
      {"NONE", "0199", "0199"},
      {"", "0000", ""},
      {"", "01 9", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Person person = PersonOfUser(User("A", c.phone, c.phone4), 1);
    // With no phone, phones[0] is not looked at and the empty string stands for none.
    std::string digits =
        person.phone_count > 0 ? person.phones[0].text() : std::string();
    EXPECT_EQ(digits, c.digits) << c.phone << "|" << c.phone4;
  }
}

TEST(PersonTest, FingerprintChangesWithAnyComparedByteAndNothingElse) {
  NewUserRecord fresh = Registration("BOB", "03/14/62", "1 MAIN", "5550199");
  UserIdRecord old = User("BOB", "5550199", "0199");
  uint64_t base = Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old));
  // 64 bits in hexadecimal, leading zeros kept, make 16 characters.
  EXPECT_EQ(FingerprintText(base).size(), 16u);

  NewUserRecord other = fresh;
  other.bytes[NewUserRecord::kSysType.offset] = 'X';  // not compared
  EXPECT_EQ(Fingerprint(RawFieldsOf(other), RawFieldsOf(old)), base);

  for (const FieldLayout* field :
       {&NewUserRecord::kUserId, &NewUserRecord::kBirthday,
        &NewUserRecord::kStreetAddress, &NewUserRecord::kPhone,
        &NewUserRecord::kCidPhone, &NewUserRecord::kVoicePhone,
        &NewUserRecord::kMailLine2, &NewUserRecord::kMailLine4}) {
    // Starting again from the fresh record leaves one changed field a round, so a failure names
    // the field that is not hashed.
    other = fresh;
    // The last byte is mostly padding here, so this shows that a field is hashed to its full width
    // and not as trimmed text.
    other.bytes[field->offset + field->width - 1] = 'Z';
    EXPECT_NE(Fingerprint(RawFieldsOf(other), RawFieldsOf(old)), base)
        << field->name;
  }
  UserIdRecord changed = old;
  changed.bytes[UserIdRecord::kPhone4.offset] = '1';
  EXPECT_NE(Fingerprint(RawFieldsOf(fresh), RawFieldsOf(changed)), base);
  // The two records' order counts: the fingerprint is of a pair.
  EXPECT_NE(Fingerprint(RawFieldsOf(old), RawFieldsOf(fresh)), base);
}

// FNV-1a 64 as published, over a length byte and the bytes of each field.
TEST(PersonTest, FingerprintIsFnv1aOverLengthPrefixedFields) {
  UserIdRecord a = User("A", "", "");
  std::string bytes;
  // The order is part of the format: the same fields hashed in another order would give another
  // fingerprint.
  for (std::string_view field :
       {a.user_id(), a.birthday(), a.street_address(), a.phone(), a.phone4(),
        a.Field(UserIdRecord::kUnread29), a.Field(UserIdRecord::kUnread95)}) {
    // The length keeps field limits apart: without it "AB" then "C" would hash like "A" then "BC".
    // It is one byte, so a field's width must fit in it.
    bytes += char(field.size());
    bytes += field;
  }
  // The same record is on both sides of the pair, so the hashed bytes are its own twice over.
  bytes += bytes;
  EXPECT_EQ(Fingerprint(RawFieldsOf(a), RawFieldsOf(a)), Fnv1a64(bytes));
}

}  // namespace
}  // namespace bbs

#include "dupreview/person.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/fnv1a.h"

namespace bbs {
namespace {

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
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  Put(record.bytes, NewUserRecord::kUserId, name);
  Put(record.bytes, NewUserRecord::kBirthday, birthday);
  Put(record.bytes, NewUserRecord::kStreetAddress, street);
  Put(record.bytes, NewUserRecord::kPhone, phone);
  Put(record.bytes, NewUserRecord::kCidPhone, cid);
  Put(record.bytes, NewUserRecord::kVoicePhone, voice);
  return record;
}

UserIdRecord User(std::string_view name, std::string_view phone,
                  std::string_view phone4) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  Put(record.bytes, UserIdRecord::kUserId, name);
  Put(record.bytes, UserIdRecord::kPhone, phone);
  Put(record.bytes, UserIdRecord::kPhone4, phone4);
  return record;
}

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
    for (const Person& person : {registration, user}) {
      EXPECT_EQ(person.name.view(), c.normalised) << c.stored;
      EXPECT_EQ(int(person.generation), int(c.generation)) << c.stored;
    }
  }
}

TEST(PersonTest, StreetsHaveOneFormForCommonAbbreviations) {
  struct Case {
    std::string_view stored, normalised, number, name;
  } cases[] = {
      {"123 North Main Street", "123 N MAIN ST", "123", "N MAIN ST"},
      {"123 n. main st.", "123 N MAIN ST", "123", "N MAIN ST"},
      {"45-B Oak Avenue Apt 3", "45 B OAK AVE APT 3", "45", "B OAK AVE APT 3"},
      {"9 Elm Boulevard", "9 ELM BLVD", "9", "ELM BLVD"},
      {"P.O. Box 55", "PO BOX 55", "", "PO BOX 55"},
      {"Post Office Box 55", "PO BOX 55", "", "PO BOX 55"},
      {"1 First Ct", "1 1ST CT", "1", "1ST CT"},
      {"77 Lakeview Drive", "77 LAKEVIEW DR", "77", "LAKEVIEW DR"},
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
  for (const Case& c : cases) {
    EXPECT_EQ(BirthdayOf(c.stored).text(), c.date) << c.stored;
  }
}

TEST(PersonTest, ARegistrationKeepsEachOfItsNumbersOnce) {
  NewUserRecord record =
      Registration("A", "", "", "217-555-0199", "(217) 555-0199",
                   "work 309 555 1234 after 5");
  Person person = PersonOfRegistration(record, 7);
  EXPECT_EQ(person.record, 7);
  ASSERT_EQ(person.phone_count, 2);
  EXPECT_EQ(person.phones[0].text(), "2175550199");
  EXPECT_EQ(person.phones[1].text(), "3095551234");
}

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
    std::string digits =
        person.phone_count > 0 ? person.phones[0].text() : std::string();
    EXPECT_EQ(digits, c.digits) << c.phone << "|" << c.phone4;
  }
}

TEST(PersonTest, FingerprintChangesWithAnyComparedByteAndNothingElse) {
  NewUserRecord fresh = Registration("BOB", "03/14/62", "1 MAIN", "5550199");
  UserIdRecord old = User("BOB", "5550199", "0199");
  uint64_t base = Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old));
  EXPECT_EQ(FingerprintText(base).size(), 16u);

  NewUserRecord other = fresh;
  other.bytes[NewUserRecord::kSysType.offset] = 'X';  // not compared
  EXPECT_EQ(Fingerprint(RawFieldsOf(other), RawFieldsOf(old)), base);

  for (const FieldLayout* field :
       {&NewUserRecord::kUserId, &NewUserRecord::kBirthday,
        &NewUserRecord::kStreetAddress, &NewUserRecord::kPhone,
        &NewUserRecord::kCidPhone, &NewUserRecord::kVoicePhone,
        &NewUserRecord::kMailLine2, &NewUserRecord::kMailLine4}) {
    other = fresh;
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
  for (std::string_view field :
       {a.user_id(), a.birthday(), a.street_address(), a.phone(), a.phone4(),
        a.Field(UserIdRecord::kUnread29), a.Field(UserIdRecord::kUnread95)}) {
    bytes += char(field.size());
    bytes += field;
  }
  bytes += bytes;
  EXPECT_EQ(Fingerprint(RawFieldsOf(a), RawFieldsOf(a)), Fnv1a64(bytes));
}

}  // namespace
}  // namespace bbs

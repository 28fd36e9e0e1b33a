#include "dupreview/blocking_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace bbs {
namespace {

struct Fields {
  std::string_view name, birthday, street, phone, phone4 = "", zip = "",
                                                  town = "";
};

void Put(char* image, const FieldLayout& field, std::string_view value) {
  std::memset(image + field.offset, ' ', field.width);
  std::memcpy(image + field.offset, value.data(),
              std::min(value.size(), field.width));
}

NewUserRecord Registration(const Fields& f) {
  NewUserRecord r;
  std::memset(r.bytes.data(), ' ', r.bytes.size());
  Put(r.bytes.data(), NewUserRecord::kUserId, f.name);
  Put(r.bytes.data(), NewUserRecord::kBirthday, f.birthday);
  Put(r.bytes.data(), NewUserRecord::kStreetAddress, f.street);
  Put(r.bytes.data(), NewUserRecord::kPhone, f.phone);
  Put(r.bytes.data(), NewUserRecord::kMailLine2, f.town);
  Put(r.bytes.data(), NewUserRecord::kMailLine4, f.zip);
  return r;
}

UserIdRecord User(const Fields& f) {
  UserIdRecord r;
  std::memset(r.bytes.data(), ' ', r.bytes.size());
  Put(r.bytes.data(), UserIdRecord::kUserId, f.name);
  Put(r.bytes.data(), UserIdRecord::kBirthday, f.birthday);
  Put(r.bytes.data(), UserIdRecord::kStreetAddress, f.street);
  Put(r.bytes.data(), UserIdRecord::kPhone, f.phone);
  Put(r.bytes.data(), UserIdRecord::kPhone4, f.phone4);
  Put(r.bytes.data(), UserIdRecord::kUnread29, f.town);
  Put(r.bytes.data(), UserIdRecord::kUnread95, f.zip);
  return r;
}

// The kinds of key a registration and a user share.
std::set<std::string_view> Shared(const Fields& fresh, const Fields& old,
                                  Pairing pairing = Pairing::kDefault) {
  NewUserRecord a = Registration(fresh);
  UserIdRecord b = User(old);
  BlockingKeys ka =
      BlockingKeysOf(PersonOfRegistration(a, 1), RawFieldsOf(a), pairing);
  BlockingKeys kb = BlockingKeysOf(PersonOfUser(b, 1), RawFieldsOf(b), pairing);
  std::set<std::string_view> kinds;
  for (BlockingKey x : ka.view()) {
    for (BlockingKey y : kb.view()) {
      if (x == y) kinds.insert(KeyKindName(x.kind));
    }
  }
  return kinds;
}

TEST(BlockingKeysTest, ChangedPeopleStillShareAKey) {
  const Fields base{"BOB A SMITH",  "03/14/62", "123 MAIN ST",
                    "217-555-0199", "0199",     "62701"};
  struct Case {
    Fields fresh;
    std::string_view kind;  // one of the kinds they share
  } cases[] = {
      {base, "birthday"},
      {{"X", "", "", "(217) 555-0199"}, "phone7"},
      {{"X", "", "", "555-0199"}, "phone4"},
      {{"X", "", "123 Main Street", ""}, "house-street"},
      {{"X", "", "123 Elm", ""}, "street-prefix"},
      {{"bob a smith", "", "", ""}, "name"},
      {{"SMITH, BOB A", "", "", ""}, "name"},
      {{"SMITH BOB A", "", "", ""}, "name"},
      {{"BOB A SMYTH", "", "", "", "", "62701"}, "name-sound"},
      {{"BOB SMITT", "11/14/62", "", ""}, "family-year"},
      {{"SMITH 2, BOV", "03/11/62", "", ""}, "family-year"},
      {{"SMYTHE BOB A", "03/11/62", "", ""}, "family-year"},
      {{"Bob Smith", "03/14/63", "", ""}, "birthday-year"},
      {{"SMITH, BOB", "03/14/61", "", ""}, "birthday-year"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Shared(c.fresh, base).count(c.kind))
        << c.fresh.name << " " << c.kind;
  }
  EXPECT_TRUE(Shared({"SMITH BOB", "04/03/62", "", ""},
                     {"BOB SMITH", "03/04/62", "", ""})
                  .count("birthday-swap"));
  // A birthday's variants go with the name's initials.
  EXPECT_TRUE(Shared({"X", "03/14/63", "", ""}, base).empty());
  // A birthday two years off or with another day shares no birthday key.
  EXPECT_TRUE(Shared({"X", "03/14/64", "", ""}, base).empty());
  EXPECT_TRUE(Shared({"X", "03/15/62", "", ""}, base).empty());
}

// Registrations whose name, birthday, street, phone and zip code each
// carry a slip (a key beside the right one, two letters or digits
// swapped, a letter dropped or doubled, a year's digits swapped) or are
// blank: each still shares a key with its user, and the key named is one
// that brings it.
TEST(BlockingKeysTest, EveryKeyFieldChangedALittleStillMeets) {
  const Fields user{"BOB A SMITH", "03/14/62", "123 MAIN ST",   "217-555-0199",
                    "0199",        "62701",    "SPRINGFIELD IL"};
  struct Case {
    Fields fresh;
    std::string_view kind;
  } cases[] = {
      // The house number mistyped: the street's name in the town.
      {{"BOV A SMIYH", "", "132 MAIN ST", "217-555-1909", "", "62710",
        "Springfield, Il"},
       "town-street"},
      // The street's name mistyped and the zip code: the name's sound in
      // the town, the town on line 4 this time.
      {{"BOB A SMIHT", "03/14/26", "123 MIAN ST", "217-555-1099", "", "",
        "SPRINGFIELD IL 62710"},
       "town-sound"},
      // A day mistyped and the family name misspelt; no town, street or
      // phone.
      {{"BOB A SNYTHE", "03/19/62", "", "", "", "", ""}, "family-year"},
      // The name's words swapped and one misspelt, the house number and
      // the phone mistyped, the zip code blank.
      {{"SMITH BOV A", "", "213 Main Street", "217-555-0919", "", "",
        "SPRINGFIELD, IL"},
       "town-street"},
      // Married and moved, the first two of the phone's last four digits
      // swapped, the birthday blank: the phone with those digits wild and
      // the given name's initial.
      {{"BOB JONES", "", "45 OAK ST", "217-555-1099", "", "", ""},
       "phone-wild"},
      // The same with one digit a key off, here and in the middle.
      {{"BOB A JONES", "", "", "555-0109", "", "", ""}, "phone-wild"},
      {{"BOB A JONES", "", "", "555-0299", "", "", ""}, "phone-wild"},
      // The year's digits swapped and the family name misspelt: its sound,
      // the given name's initial, and the day and month.
      {{"BOB A SMIHT", "03/14/26", "", "", "", "", ""}, "family-day"},
      // A digit of the year a key off, the family name spelt another way
      // and the given name mistyped, after a move.
      {{"BOV SMYTH", "03/14/52", "9 ELM RD", "", "", "", ""}, "family-day"},
      // Married in the same town, the year one off: the given name's
      // sound, the town and the day and month.
      {{"BOB A JONES", "03/14/61", "", "", "", "", "Springfield, IL"},
       "given-date"},
      // Married, the given name misspelt, the year's digits swapped, a new
      // street in the town.
      {{"BOBB JONES", "03/14/26", "9 ELM RD", "", "", "62704",
        "SPRINGFIELD IL"},
       "given-date"},
  };
  for (const Case& c : cases) {
    std::set<std::string_view> shared = Shared(c.fresh, user);
    EXPECT_TRUE(shared.count(c.kind)) << c.fresh.name << " " << c.kind;
  }
}

// A user whose line 2 holds the full name again (the town on line 4) meets
// the record that wrote it alike, whatever else changed; a town written on
// both lines is no name.
TEST(BlockingKeysTest, TheFullNameOnLineTwoMeets) {
  const Fields user{"DARK KNIGHT",  "03/14/62", "123 MAIN ST",
                    "217-555-0199", "0199",     "SPRINGFIELD IL 62701",
                    "BOB A SMITH"};
  EXPECT_TRUE(Shared({"DARK NIGHT", "", "9 ELM RD", "312-444-1234", "",
                      "ROCKFORD IL 61101", "Bob A. Smith"},
                     user)
                  .count("name"));
  EXPECT_TRUE(
      Shared({"BOB SMITH", "", "", "", "", "Rockford, IL", "SMITH, BOB A"},
             user)
          .count("name"));
  // The real name behind a handle meets a record that took it as its ID.
  EXPECT_TRUE(
      Shared({"BOB A SMITH", "", "", "", "", "", ""}, user).count("name"));
  const Fields town{
      "ANN LEE",       "07/01/80", "9 ELM RD", "", "", "SPRINGFIELD IL 62701",
      "SPRINGFIELD IL"};
  EXPECT_FALSE(Shared({"JOE KING", "", "4 OAK ST", "", "",
                       "SPRINGFIELD IL 62704", "Springfield, IL"},
                      town)
                   .count("name"));
}

// The loose keys each join several fields: people who share one of them
// alone, or a town and nothing else, share none of them.
TEST(BlockingKeysTest, OneSharedFieldIsNoLooseKey) {
  const Fields user{"BOB A SMITH", "03/14/62", "123 MAIN ST",   "217-555-0199",
                    "0199",        "62701",    "SPRINGFIELD IL"};
  const Fields others[] = {
      {"ANN LEE", "07/01/80", "9 ELM RD", "312-555-4444", "", "62701",
       "SPRINGFIELD IL"},
      {"ANN LEE", "07/01/80", "123 MAIN ST", "312-555-4444", "", "60601",
       "CHICAGO IL"},
      {"ANN LEE", "03/14/62", "9 ELM RD", "312-444-4444", "", "", ""},
      {"ANN LEE", "", "", "217-555-0199", "", "", ""},
      {"BOB SMITH", "07/01/80", "", "", "", "60601", "CHICAGO IL"},
  };
  for (const Fields& other : others) {
    for (std::string_view kind : Shared(other, user)) {
      EXPECT_TRUE(kind == "birthday" || kind == "phone4" || kind == "phone7" ||
                  kind == "street-prefix" || kind == "house-street" ||
                  kind == "name")
          << other.name << " " << other.town << ": " << kind;
    }
  }
}

TEST(BlockingKeysTest, BlankAndJunkValuesMakeNoKey) {
  const Fields junk[] = {
      {"", "", "", ""},
      {"...", "00/00/00", "   ", "0000"},
      {"", "13/45/99", "", "999-9999", "9999"},
      {"", "ABCDEFGH", "", "NONE", "00 0"},
  };
  for (const Fields& f : junk) {
    UserIdRecord user = User(f);
    EXPECT_EQ(BlockingKeysOf(PersonOfUser(user, 1), RawFieldsOf(user),
                             Pairing::kWithin)
                  .count,
              0)
        << f.birthday;
  }
}

// A street without a street name makes no street key: two "12"s of one
// town, with the same initials, are no candidates for it. A box written
// two ways is one box.
TEST(BlockingKeysTest, StreetKeysNeedAStreetName) {
  auto street_kinds = [](std::string_view a, std::string_view b) {
    std::set<std::string_view> kinds;
    for (Pairing pairing : {Pairing::kDefault, Pairing::kUsers}) {
      for (std::string_view kind : Shared(
               {"BOB SMITH", "", a, "", "", "", "SPRINGFIELD IL"},
               {"BEN STONE", "", b, "", "", "", "SPRINGFIELD IL"}, pairing)) {
        if (kind == "street-prefix" || kind == "house-street" ||
            kind == "town-street") {
          kinds.insert(kind);
        }
      }
    }
    return kinds;
  };
  for (auto [a, b] : {std::pair{"12", "12"},
                      {"12 A", "12 A"},
                      {"#12", "#12"},
                      {"APT 4", "APT 4"},
                      {"12-14", "12-14"},
                      {"12", "12 OAK ST"},
                      {"PO BOX", "PO BOX"}}) {
    EXPECT_EQ(street_kinds(a, b), std::set<std::string_view>{})
        << a << " / " << b;
  }
  using Kinds = std::set<std::string_view>;
  EXPECT_EQ(street_kinds("PO BOX 12", "P.O. Box #12"),
            (Kinds{"house-street", "town-street"}));
  EXPECT_EQ(street_kinds("BOX 12 RR 2", "RR 2 BOX 12"),
            (Kinds{"house-street", "town-street"}));
  EXPECT_EQ(street_kinds("BOX 12", "12 BOX ELDER RD"), Kinds{});
}

TEST(BlockingKeysTest, TheReportsOwnKeysAreKept) {
  // dupfinder pairs the four characters ending a registration's phone
  // with a user's stored phone4, whatever the user's phone holds.
  EXPECT_TRUE(Shared({"A", "", "", "555-0199"}, {"B", "", "", "", "0199"})
                  .count("phone4"));
  EXPECT_TRUE(
      Shared({"A", "", "", "555-0199"}, {"B", "", "", "217-555-7777", "0199"})
          .count("phone4"));
  // The street's first three bytes for registrations, four between users.
  EXPECT_TRUE(Shared({"A", "", "12 Oak", ""}, {"B", "", "12 Elm", ""})
                  .count("street-prefix"));
  EXPECT_FALSE(
      Shared({"A", "", "12 Oak", ""}, {"B", "", "12 Elm", ""}, Pairing::kUsers)
          .count("street-prefix"));
  EXPECT_TRUE(
      Shared({"A", "", "12 Oak", ""}, {"B", "", "12 Oz", ""}, Pairing::kUsers)
          .count("street-prefix"));
}

TEST(BlockingKeysTest, EachKeyHasANameAndReadableText) {
  NewUserRecord r =
      Registration({"Smith, Bob", "03/04/62", "123 N Main St", "(217) 555-0199",
                    "", "62701", "Springfield, IL"});
  Person person = PersonOfRegistration(r, 1);
  BlockingKeys keys = BlockingKeysOf(person, RawFieldsOf(r), Pairing::kDefault);
  std::set<std::pair<std::string_view, std::string>> texts;
  for (BlockingKey key : keys.view()) {
    EXPECT_EQ(KeyKindNamed(KeyKindName(key.kind)), key.kind);
    texts.insert(
        {KeyKindName(key.kind),
         BlockingKeyText(person, RawFieldsOf(r), Pairing::kDefault, key)});
  }
  using T = std::pair<std::string_view, std::string>;
  for (const T& expected :
       {T{"birthday", "03/04/62"}, T{"phone4", "0199"},
        T{"street-prefix", "123"}, T{"name", "BOB SMITH"},
        T{"family-year", "S530 B 62"}, T{"family-year", "B100 S 62"},
        T{"name-sound", "B100 S530 62701"},
        T{"town-street", "SPRINGFIELD B S ### MAIN"},
        T{"town-sound", "SPRINGFIELD B100 S530"}, T{"phone7", "5550199"},
        T{"house-street", "123 MAIN"}, T{"birthday-swap", "03/04/62 B S"},
        T{"birthday-year", "03/04/62-63 B S"},
        T{"birthday-year", "03/04/61-62 B S"}}) {
    EXPECT_TRUE(texts.count(expected))
        << expected.first << " " << expected.second;
  }
  EXPECT_EQ(BlockingKeyText(person, RawFieldsOf(r), Pairing::kDefault,
                            {KeyKind::kName, 12345}),
            "");
  // Kinds never share a value.
  std::set<uint64_t> values;
  for (BlockingKey key : keys.view()) values.insert(key.value);
  EXPECT_EQ(values.size(), size_t(keys.count));
}

}  // namespace
}  // namespace bbs

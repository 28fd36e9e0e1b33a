// The made-up callers of the planted-truth boards (bench/plantboard.cc):
// people of a 1996 Illinois board, each held as the pieces a record is
// typed from, so that a later copy can change one piece the way a person
// or a typist would (bench/plant_changes.h).
//
// Given and family names follow Zipf-like frequencies ("JOHN SMITH" is
// common, and about a third of family names are rare ones made of
// syllables); telephone numbers are 1990s US numbers, one a household, in
// a few hundred exchanges of the caller's area code; streets carry their
// suffix in the long or the short form; birthdays are of callers from 13
// to 70 years old; the city and state and the zip code belong to the area
// code. A household member shares the family name, the telephone, the
// street and the zip code of the person it is drawn beside; a twin shares
// the birthday too; a junior has his father's full name, a birthday two to
// four decades apart and often his address; a namesake shares the given
// and family name alone.
#ifndef BBS_BENCH_PLANT_PEOPLE_H_
#define BBS_BENCH_PLANT_PEOPLE_H_

#include <string>
#include <unordered_set>

#include "bench/board_random.h"

namespace bbs {

// How a piece is typed: in capitals, "Title Case", lower case, or in
// capitals with punctuation ("JOHN Q. SMITH", "SMITH, JOHN", "12 N. OAK ST.",
// "#4" for "APT 4").
enum class Typing { kUpper, kTitle, kLower, kPunctuated };

struct PlantedPerson {
  // Name: "GIVEN M FAMILY", or a handle alone in `given`.
  std::string given;
  std::string middle;         // an initial, or empty
  std::string family;         // empty for a handle
  bool family_first = false;  // typed "FAMILY GIVEN"
  Typing name_typing = Typing::kUpper;
  std::string generation;  // "JR", "SR", "II" or empty
  bool generation_typed = false;
  bool female = false;
  bool common_family = false;  // a family name of the common list

  // Birthday, as MM/DD/YY; year is 1926 to 1983.
  bool birthday_blank = false;
  int month = 1, day = 1, year = 1970;
  int birthday_style = 0;  // 0 MM/DD/YY, 1 M/D/YY, 2 MM-DD-YY

  // Street: "HOUSE [DIRECTION] NAME SUFFIX [UNIT]", or a box in `name`.
  bool street_blank = false;
  std::string house;
  std::string direction;  // N, S, E, W or empty
  std::string street;     // the street's name, or "PO BOX 12" / "RR 2 BOX 7"
  int suffix = -1;        // index into the suffixes, -1 for a box
  bool suffix_long = false;
  std::string unit;  // "APT 4B" or empty
  Typing street_typing = Typing::kUpper;

  // Telephone: area code, exchange and line, typed in one of the styles.
  bool phone_blank = false;
  int area = 217, exchange = 555, line = 0;
  int phone_style = 0;

  // Mail lines 2 and 4: the city and state and the zip code, or (with
  // full_name_lines) the full name again and the town with the zip code,
  // as "SPRINGFIELD, IL 62704".
  bool full_name_lines = false;
  std::string real_given, real_family;  // the full name on line 2
  int city = 0;
  bool line2_blank = false;
  bool line2_comma = true;
  Typing line2_typing = Typing::kUpper;
  bool line4_blank = false;
  std::string zip;

  // Who shares the household: people drawn beside one another keep one
  // number.
  int household = 0;
};

// The text of each piece as typed into a record (before any cut to the
// field's width).
std::string NameText(const PlantedPerson& p);
std::string BirthdayText(const PlantedPerson& p);
std::string StreetText(const PlantedPerson& p);
std::string PhoneText(const PlantedPerson& p);
std::string Line2Text(const PlantedPerson& p);
std::string Line4Text(const PlantedPerson& p);

// The other form of a given name: "WILLIAM" -> "BILL", "BILL" ->
// "WILLIAM"; empty when the name has none.
std::string OtherFormOfName(const std::string& given, Random& random);

// The typing styles of a telephone number (PhoneText).
constexpr int kPhoneStyles = 8;

class People {
 public:
  // `full_name_lines`: the share of people whose mail lines hold their full
  // name and their town.
  People(Random& random, double full_name_lines)
      : random_(random), full_name_lines_(full_name_lines) {}

  // Someone new, with a telephone number no one else has.
  PlantedPerson NewPerson();
  // Someone of `p`'s household: the family name (mostly), telephone, street,
  // city and zip code kept, another given name and birthday.
  PlantedPerson Relative(const PlantedPerson& p);
  // `p`'s twin: the family name, birthday and household kept, another given
  // name. A handle has no twin: a relative instead.
  PlantedPerson Twin(const PlantedPerson& p);
  // `p`'s father or son of the same full name, JR or SR typed or not,
  // born 20 to 35 years apart, at the same address two times in three;
  // `p` takes the other suffix.
  PlantedPerson JuniorOrSenior(PlantedPerson& p);
  // Someone else of `p`'s given and family name.
  PlantedPerson Namesake(const PlantedPerson& p);

  // The pieces on their own, for a changed copy.
  void NewStreet(PlantedPerson& p);  // another address in the same city
  void NewPhone(PlantedPerson& p);   // another number in the same area code
  // A move: street, telephone and zip code, in the same city, another city
  // of the area code or (one in ten) another area code.
  void Move(PlantedPerson& p);
  // A new family name by marriage (one in ten joined to the old by '-').
  void Marry(PlantedPerson& p);

 private:
  void Name(PlantedPerson& p);
  void GivenName(PlantedPerson& p);
  void FamilyName(PlantedPerson& p);
  void Birthday(PlantedPerson& p);
  void Place(PlantedPerson& p);
  void Zip(PlantedPerson& p);
  void Area(PlantedPerson& p);
  void Town(PlantedPerson& p);
  void SharePlace(const PlantedPerson& from, PlantedPerson& to);

  Random& random_;
  double full_name_lines_;
  int households_ = 0;
  std::unordered_set<long long> numbers_;  // area * 1e7 + exchange * 1e4 + line
};

}  // namespace bbs

#endif  // BBS_BENCH_PLANT_PEOPLE_H_

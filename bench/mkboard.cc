// mkboard: writes a large, made-up board for the benchmark: the new-user
// file "bbssup.txt", the user-ID file "userid.dta" and a second user-ID file
// "userid.dup", in the layouts of common/new_user_record.h and
// common/user_id_record.h.
//
//   mkboard DIR [REGISTRATIONS [USERS [DUP_USERS [SEED]]]]
//
// Defaults: 2000 registrations, 200000 users, as many "userid.dup" users as
// registrations, seed 1996. The same arguments always give the same bytes.
//
// The users look like a local board's callers in 1996: most telephone
// numbers in the board's own area code and a few dozen exchanges, birthdays
// of callers from 13 to 70 years old, house numbers with a first digit that
// follows Benford's law, a few P.O. boxes and rural routes, and about 2% of
// birthdays, telephone numbers and streets left blank. Some registrations are
// existing users registering again (under their old ID or a new one), and
// "userid.dup" holds copies of existing users, altered copies under other
// IDs and users of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/board_files.h"
#include "bench/board_random.h"
#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs {
namespace {

constexpr double kBlank = 0.02;  // share of blank birthdays, phones, streets

const char* const kFirstNames[] = {
    "JAMES",    "JOHN",      "ROBERT",   "MICHAEL",  "WILLIAM",   "DAVID",
    "RICHARD",  "JOSEPH",    "THOMAS",   "CHARLES",  "CHRIS",     "DANIEL",
    "MATTHEW",  "ANTHONY",   "MARK",     "DONALD",   "STEVEN",    "PAUL",
    "ANDREW",   "JOSHUA",    "KENNETH",  "KEVIN",    "BRIAN",     "GEORGE",
    "TIMOTHY",  "RONALD",    "JASON",    "EDWARD",   "JEFFREY",   "RYAN",
    "JACOB",    "GARY",      "ERIC",     "JONATHAN", "STEPHEN",   "LARRY",
    "JUSTIN",   "SCOTT",     "BRANDON",  "FRANK",    "GREGORY",   "RAYMOND",
    "PATRICK",  "JACK",      "DENNIS",   "JERRY",    "TYLER",     "AARON",
    "MARY",     "PATRICIA",  "JENNIFER", "LINDA",    "ELIZABETH", "BARBARA",
    "SUSAN",    "JESSICA",   "SARAH",    "KAREN",    "NANCY",     "LISA",
    "BETTY",    "MARGARET",  "SANDRA",   "ASHLEY",   "KIMBERLY",  "EMILY",
    "DONNA",    "MICHELLE",  "DOROTHY",  "CAROL",    "AMANDA",    "MELISSA",
    "DEBORAH",  "STEPHANIE", "REBECCA",  "SHARON",   "LAURA",     "CYNTHIA",
    "KATHLEEN", "AMY",       "ANGELA",   "SHIRLEY",  "ANNA",      "BRENDA",
};
const char* const kLastNames[] = {
    "SMITH",     "JOHNSON",    "WILLIAMS",  "BROWN",    "JONES",     "GARCIA",
    "MILLER",    "DAVIS",      "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ",
    "GONZALEZ",  "WILSON",     "ANDERSON",  "THOMAS",   "TAYLOR",    "MOORE",
    "JACKSON",   "MARTIN",     "LEE",       "PEREZ",    "THOMPSON",  "WHITE",
    "HARRIS",    "SANCHEZ",    "CLARK",     "RAMIREZ",  "LEWIS",     "ROBINSON",
    "WALKER",    "YOUNG",      "ALLEN",     "KING",     "WRIGHT",    "SCOTT",
    "TORRES",    "NGUYEN",     "HILL",      "FLORES",   "GREEN",     "ADAMS",
    "NELSON",    "BAKER",      "HALL",      "RIVERA",   "CAMPBELL",  "MITCHELL",
    "CARTER",    "ROBERTS",    "GOMEZ",     "PHILLIPS", "EVANS",     "TURNER",
    "DIAZ",      "PARKER",     "CRUZ",      "EDWARDS",  "COLLINS",   "REYES",
    "STEWART",   "MORRIS",     "MORALES",   "MURPHY",   "COOK",      "ROGERS",
    "GUTIERREZ", "ORTIZ",      "MORGAN",    "COOPER",   "PETERSON",  "BAILEY",
    "REED",      "KELLY",      "HOWARD",    "RAMOS",    "KIM",       "COX",
    "WARD",      "RICHARDSON", "WATSON",    "BROOKS",   "CHAVEZ",    "WOOD",
    "JAMES",     "BENNETT",    "GRAY",      "MENDOZA",  "RUIZ",      "HUGHES",
    "PRICE",     "ALVAREZ",    "CASTILLO",  "SANDERS",  "PATEL",     "MYERS",
    "LONG",      "ROSS",       "FOSTER",    "JIMENEZ",  "POWELL",    "JENKINS",
    "PERRY",     "RUSSELL",    "SULLIVAN",  "BELL",     "COLEMAN",   "BUTLER",
    "HENDERSON", "BARNES",     "GONZALES",  "FISHER",   "VASQUEZ",   "SIMMONS",
    "KOWALSKI",  "NOWAK",      "SCHMIDT",   "SCHULZ",   "MUELLER",   "BERG",
    "OLSON",     "LARSON",     "HANSEN",    "JOHANSEN", "O'BRIEN",   "MURRAY",
};
const char* const kHandleWords1[] = {
    "DARK", "CAPTAIN", "MAD",   "SILENT",  "CYBER",   "NIGHT",  "IRON",
    "LONE", "ACID",    "ELITE", "PHANTOM", "RED",     "COSMIC", "DR",
    "SIR",  "LORD",    "BLACK", "CRAZY",   "DIGITAL", "NEON",   "ZERO",
};
const char* const kHandleWords2[] = {
    "KNIGHT", "MODEM",  "HACKER", "WIZARD",  "RIDER", "WOLF",   "BYTE",
    "ZAPPER", "PIRATE", "SYSOP",  "DRAGON",  "GHOST", "RAVEN",  "VIPER",
    "MAGE",   "BARON",  "SHADOW", "TRACKER", "BLADE", "SURFER", "DUDE",
};
const char* const kStreets[] = {
    "MAIN",       "OAK",      "PINE",     "MAPLE",    "CEDAR",   "ELM",
    "WASHINGTON", "LAKE",     "HILL",     "PARK",     "WALNUT",  "LINCOLN",
    "JEFFERSON",  "CHURCH",   "MILL",     "SPRING",   "RIDGE",   "HIGHLAND",
    "JACKSON",    "FRANKLIN", "CHESTNUT", "SUNSET",   "WILLOW",  "LOCUST",
    "MADISON",    "2ND",      "3RD",      "4TH",      "5TH",     "6TH",
    "1ST",        "7TH",      "8TH",      "CENTER",   "RIVER",   "UNION",
    "COLLEGE",    "GREEN",    "SCHOOL",   "PROSPECT", "ADAMS",   "VALLEY",
    "MEADOW",     "FOREST",   "BIRCH",    "DOGWOOD",  "HICKORY", "POPLAR",
    "GRANT",      "MONROE",   "STATE",    "BROADWAY", "MARKET",  "HENNEPIN",
};
const char* const kSuffixes[] = {"ST", "AVE",  "RD",  "DR", "LN",
                                 "CT", "BLVD", "WAY", "PL", "CIR"};
const char* const kCities[] = {
    "SPRINGFIELD IL 62701", "CHAMPAIGN IL 61820",    "PEORIA IL 61602",
    "DECATUR IL 62521",     "BLOOMINGTON IL 61701",  "URBANA IL 61801",
    "CHICAGO IL 60640",     "JACKSONVILLE IL 62650", "LINCOLN IL 62656",
    "TAYLORVILLE IL 62568",
};
const char* const kSysTypes[] = {"IBM", "IBM", "IBM", "AMI", "MAC",
                                 "C64", "ATR", "ST ", "CPM"};

// The board's own area code, its neighbours, and the rest of the country.
const int kHomeArea = 217;
const int kNearAreas[] = {309, 312, 618, 815, 708, 314};
const int kFarAreas[] = {201, 212, 213, 303, 305, 404, 415, 503,
                         512, 602, 612, 617, 713, 716, 803, 916};

std::string TitleCase(std::string_view upper) {
  std::string s(upper);
  bool start = true;
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z' && !start) c = char(c - 'A' + 'a');
    start = c == ' ' || c == '-' || c == '\'';
  }
  return s;
}

std::string Cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

struct Person {
  std::string user_id;
  std::string full_name;
  std::string birthday;  // MM/DD/YY or blank
  std::string street;
  std::string city;
  std::string phone;   // as typed, up to 15 characters, or blank
  std::string phone4;  // the last four digits, or blank
};

class Board {
 public:
  explicit Board(uint64_t seed) : random_(seed) {}

  // The name cut to the field, or else with the lowest number " 2", " 3",
  // ... that makes it unique. The numbers below the one remembered for a
  // name are all taken, so the search starts there.
  std::string UniqueId(const std::string& full_name) {
    std::string id = Cut(full_name, 29);
    if (ids_.insert(id).second) return id;
    int& n = next_number_[full_name];
    for (n = std::max(n, 2);; ++n) {
      std::string suffix = " " + std::to_string(n);
      id = Cut(full_name, 29 - suffix.size()) + suffix;
      if (ids_.insert(id).second) return id;
    }
  }

  std::string FullName() {
    if (random_.Chance(0.2)) {
      return std::string(random_.Pick(kHandleWords1)) + " " +
             random_.Pick(kHandleWords2);
    }
    std::string name = random_.Pick(kFirstNames);
    name += ' ';
    name += char('A' + random_.Below(26));
    name += ' ';
    name += random_.Pick(kLastNames);
    return name;
  }

  // Callers from 13 to 70 years old in 1996, most of them 15 to 40.
  std::string Birthday() {
    if (random_.Chance(kBlank)) return "";
    if (random_.Chance(0.005)) return "01/01/70";  // the lazy answer
    int age;
    switch (random_.Weighted({5, 10, 9, 6, 3, 1})) {
      case 0:
        age = 13 + random_.Below(5);
        break;  // 13-17
      case 1:
        age = 18 + random_.Below(7);
        break;  // 18-24
      case 2:
        age = 25 + random_.Below(10);
        break;  // 25-34
      case 3:
        age = 35 + random_.Below(10);
        break;  // 35-44
      case 4:
        age = 45 + random_.Below(10);
        break;  // 45-54
      default:
        age = 55 + random_.Below(16);
        break;  // 55-70
    }
    int year = 1996 - age;
    int month = 1 + random_.Below(12);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    int day = 1 + random_.Below(days);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    return text;
  }

  // A house number whose first digit follows Benford's law.
  std::string HouseNumber() {
    int digits = 1 + random_.Weighted({10, 25, 35, 25, 5});
    double u = double(random_.Next() >> 11) * 0x1p-53;
    int first = int(std::pow(10.0, u));  // P(d) = log10(1 + 1/d)
    if (first < 1) first = 1;
    if (first > 9) first = 9;
    std::string number(1, char('0' + first));
    for (int i = 1; i < digits; ++i) number += char('0' + random_.Below(10));
    return number;
  }

  std::string Street() {
    if (random_.Chance(kBlank)) return "";
    std::string street;
    switch (random_.Weighted({92, 2, 1})) {
      case 1:
        street = "PO BOX " + std::to_string(1 + random_.Below(4000));
        break;
      case 2:
        street = "RR " + std::to_string(1 + random_.Below(6)) + " BOX " +
                 std::to_string(1 + random_.Below(300));
        break;
      default: {
        street = HouseNumber() + " ";
        if (random_.Chance(0.15)) {
          street += "NSEW"[random_.Below(4)];
          street += ' ';
        }
        street += random_.Pick(kStreets);
        street += ' ';
        street += random_.Pick(kSuffixes);
        if (random_.Chance(0.1)) {
          street += " APT " + std::to_string(1 + random_.Below(30));
          if (random_.Chance(0.5)) street += char('A' + random_.Below(4));
        }
      }
    }
    if (random_.Chance(0.3)) street = TitleCase(street);  // typed by hand
    return Cut(street, 29);
  }

  // A telephone number as a caller types it, and its last four digits.
  void Phone(std::string* phone, std::string* phone4) {
    phone->clear();
    phone4->clear();
    if (random_.Chance(kBlank)) return;
    int area;
    switch (random_.Weighted({70, 20, 10})) {
      case 0:
        area = kHomeArea;
        break;
      case 1:
        area = kNearAreas[random_.Below(6)];
        break;
      default:
        area = kFarAreas[random_.Below(16)];
        break;
    }
    // Each area code has a few dozen busy exchanges.
    int exchange = 200 + (area * 37 + random_.Below(40) * 13) % 800;
    int line = random_.Below(10000);
    char text[64];
    switch (random_.Weighted({35, 35, 10, 10, 5, 3, 2})) {
      case 0:
        std::snprintf(text, sizeof text, "(%03d) %03d-%04d", area, exchange,
                      line);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%03d-%03d-%04d", area, exchange,
                      line);
        break;
      case 2:
        std::snprintf(text, sizeof text, "(%03d)%03d-%04d", area, exchange,
                      line);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%03d-%04d", exchange, line);
        break;
      case 4:
        std::snprintf(text, sizeof text, "%03d%03d%04d", area, exchange, line);
        break;
      case 5:
        std::snprintf(text, sizeof text, "%03d%04d", exchange, line);
        break;
      default:
        std::snprintf(text, sizeof text, "1-%03d-%03d-%04d", area, exchange,
                      line);
        break;
    }
    *phone = text;
    std::snprintf(text, sizeof text, "%04d", line);
    *phone4 = text;
  }

  Person NewPerson() {
    Person p;
    p.full_name = FullName();
    p.user_id = UniqueId(p.full_name);
    p.birthday = Birthday();
    p.street = Street();
    p.city = random_.Pick(kCities);
    Phone(&p.phone, &p.phone4);
    return p;
  }

  // Another person who may be `p` under another name: the same birthday,
  // telephone and street, each kept with its own chance.
  Person Variant(const Person& p) {
    Person v = NewPerson();
    if (random_.Chance(0.8)) v.birthday = p.birthday;
    if (random_.Chance(0.7)) {
      v.phone = p.phone;
      v.phone4 = p.phone4;
    }
    if (random_.Chance(0.5)) v.street = p.street;
    return v;
  }

  Random& random() { return random_; }

 private:
  Random random_;
  std::unordered_set<std::string> ids_;
  std::unordered_map<std::string, int> next_number_;
};

std::string UserIdBytes(const Person& p) {
  std::string record(UserIdRecord::kRecordLength, ' ');
  Put(record, UserIdRecord::kUserId, p.user_id);
  Put(record, UserIdRecord::kUnread29, p.full_name);
  Put(record, UserIdRecord::kBirthday, p.birthday);
  Put(record, UserIdRecord::kStreetAddress, p.street);
  Put(record, UserIdRecord::kUnread95, p.city);
  Put(record, UserIdRecord::kPhone, p.phone);
  Put(record, UserIdRecord::kPhone4, p.phone4);
  return record;
}

std::string NewUserBytes(const Person& p, int serial, Random& random) {
  using R = NewUserRecord;
  std::string record(R::kRecordLength, ' ');
  Put(record, R::kLeadA, std::to_string(10000 + serial));
  Put(record, R::kLeadB, "NEW");
  Put(record, R::kUserId, p.user_id);
  Put(record, R::kMailLine2, p.full_name);
  Put(record, R::kCidPhone, p.phone);
  Put(record, R::kStreetAddress, p.street);
  Put(record, R::kMailLine4, p.city);
  Put(record, R::kPhone, p.phone);
  Put(record, R::kSysType, random.Pick(kSysTypes));
  Put(record, R::kBirthday, p.birthday);
  Put(record, R::kSex, random.Chance(0.8) ? "M" : "F");
  Put(record, R::kReferredBy, random.Chance(0.5) ? "A FRIEND" : "");
  Put(record, R::kVoicePhone, p.phone);
  return record;
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  using namespace bbs;
  if (argc < 2 || argc > 6) {
    std::cerr << "usage: mkboard DIR [REGISTRATIONS [USERS [DUP_USERS "
                 "[SEED]]]]\n";
    return 2;
  }
  std::string dir = argv[1];
  long registrations = CountArgument("mkboard", argc, argv, 2, 2000);
  long users = CountArgument("mkboard", argc, argv, 3, 200000);
  long dup_users = CountArgument("mkboard", argc, argv, 4, registrations);
  long seed = CountArgument("mkboard", argc, argv, 5, 1996);

  Board board{uint64_t(seed)};
  Random& random = board.random();

  std::vector<Person> existing;
  existing.reserve(size_t(users));
  std::string userid_dta;
  userid_dta.reserve(size_t(users) * UserIdRecord::kRecordLength);
  for (long i = 0; i < users; ++i) {
    existing.push_back(board.NewPerson());
    userid_dta += UserIdBytes(existing.back());
  }
  auto some_user = [&]() -> const Person& {
    return existing[size_t(random.Next() % uint64_t(existing.size()))];
  };

  // Registrations: 1% an existing user under the same ID, 3% an existing
  // user under a new one, the rest new people.
  std::string bbssup;
  for (long i = 0; i < registrations; ++i) {
    Person p;
    int kind = existing.empty() ? 2 : random.Weighted({1, 3, 96});
    if (kind == 0) {
      p = some_user();
    } else if (kind == 1) {
      p = board.Variant(some_user());
    } else {
      p = board.NewPerson();
    }
    bbssup += NewUserBytes(p, int(i + 1), random);
  }

  // userid.dup: half copies of existing users (same ID, never reported),
  // a tenth altered copies under other IDs, the rest users of its own.
  std::string userid_dup;
  for (long i = 0; i < dup_users; ++i) {
    int kind = existing.empty() ? 2 : random.Weighted({50, 10, 40});
    if (kind == 0) {
      userid_dup += UserIdBytes(some_user());
    } else if (kind == 1) {
      userid_dup += UserIdBytes(board.Variant(some_user()));
    } else {
      userid_dup += UserIdBytes(board.NewPerson());
    }
  }

  if (!WriteFile(dir + "/bbssup.txt", bbssup) ||
      !WriteFile(dir + "/userid.dta", userid_dta) ||
      !WriteFile(dir + "/userid.dup", userid_dup)) {
    std::cerr << "mkboard: cannot write into " << dir << ": " << WhyNotWritten()
              << "\n";
    return 1;
  }
  return 0;
}

/*
 * Makes up people for a bench and prints their details as a caller might have typed them.
 * NewPerson draws name, birthday, place, street and phone into a PlantedPerson; Relative, Twin,
 * JuniorOrSenior and Namesake start from a NewPerson and overwrite what it has in common with an
 * existing one; Move and Marry change a person in place. The ...Text functions turn the fields
 * into text and draw nothing. Place fields depend on each other in the order area, town, zip code,
 * and a phone number needs the area. The People methods share random_, so an added or reordered
 * draw changes the people made after it.
 */
#include "bench/plant_people.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace bbs {
namespace {

// Most frequent first: the names of Americans born 1926 to 1983.
const char* const kMaleNames[] = {
    "MICHAEL", "JAMES",    "JOHN",    "ROBERT",      "DAVID",    "WILLIAM",
    "RICHARD", "THOMAS",   "MARK",    "CHARLES",     "STEVEN",   "GARY",
    "JOSEPH",  "DONALD",   "RONALD",  "KENNETH",     "PAUL",     "LARRY",
    "DANIEL",  "EDWARD",   "JEFFREY", "TIMOTHY",     "GEORGE",   "KEVIN",
    "BRIAN",   "SCOTT",    "DENNIS",  "CHRISTOPHER", "ANTHONY",  "GREGORY",
    "MATTHEW", "PATRICK",  "RAYMOND", "FRANK",       "JERRY",    "DOUGLAS",
    "ERIC",    "TERRY",    "STEPHEN", "PETER",       "ROGER",    "WALTER",
    "GERALD",  "HAROLD",   "KEITH",   "CARL",        "ARTHUR",   "JASON",
    "BRUCE",   "HENRY",    "ALBERT",  "WAYNE",       "ANDREW",   "RANDY",
    "JOE",     "RALPH",    "JACK",    "ROY",         "LOUIS",    "EUGENE",
    "PHILIP",  "RUSSELL",  "HOWARD",  "BOBBY",       "SAMUEL",   "FRED",
    "ALAN",    "GLENN",    "JOHNNY",  "BILLY",       "NICHOLAS", "ERNEST",
    "MARTIN",  "CRAIG",    "TODD",    "VINCENT",     "BENJAMIN", "ALEXANDER",
    "RODNEY",  "FRANCIS",  "LEONARD", "CURTIS",      "NORMAN",   "STANLEY",
    "ALLEN",   "DALE",     "EARL",    "MELVIN",      "CLARENCE", "PHILLIP",
    "JIMMY",   "THEODORE", "DARRELL", "WARREN",      "LEROY",    "MARVIN",
    "VERNON",  "GLEN",     "HERBERT", "TROY",        "GORDON",   "DEAN",
};
// The order is the weight here too: ZipfPick favours index 0, so a name inserted near the top
// pushes those below it to a lower rank.
const char* const kFemaleNames[] = {
    "MARY",      "LINDA",    "PATRICIA",  "SUSAN",   "DEBORAH",  "BARBARA",
    "NANCY",     "KAREN",    "DONNA",     "CYNTHIA", "SANDRA",   "PAMELA",
    "SHARON",    "KATHLEEN", "CAROL",     "DIANE",   "BRENDA",   "JENNIFER",
    "ELIZABETH", "LISA",     "MARGARET",  "JANET",   "DEBRA",    "CHERYL",
    "BETTY",     "KIMBERLY", "LAURA",     "JUDITH",  "CAROLYN",  "JANICE",
    "DOROTHY",   "SHIRLEY",  "CATHERINE", "JOYCE",   "MICHELLE", "ANN",
    "CHRISTINE", "JULIE",    "TERESA",    "THERESA", "JEAN",     "RITA",
    "MARTHA",    "GLORIA",   "JOAN",      "ANGELA",  "KATHY",    "CONNIE",
    "DIANA",     "REBECCA",  "AMY",       "VICKI",   "PEGGY",    "TAMMY",
    "JUDY",      "FRANCES",  "ELAINE",    "ANNA",    "SUE",      "EVELYN",
    "VIRGINIA",  "PAULA",    "RUTH",      "MELISSA", "WANDA",    "BEVERLY",
    "ROBIN",     "LORI",     "DENISE",    "HELEN",   "GAIL",     "JO",
    "MARILYN",   "PHYLLIS",  "SALLY",     "ALICE",   "ELLEN",    "DAWN",
    "KATHERINE", "VICTORIA", "STEPHANIE", "TINA",    "ANDREA",   "SHEILA",
    "WENDY",     "MAUREEN",  "HEATHER",   "LESLIE",  "SHERRY",   "JACKIE",
    "RHONDA",    "LORETTA",  "YVONNE",    "BONNIE",  "SYLVIA",   "JILL",
};
// Rare given names: each taken by few.
const char* const kRareGivenNames[] = {
    "ABNER",    "ALOYSIUS", "AMBROSE",    "ANSEL",     "BARNABY",
    "CASIMIR",  "CLETUS",   "CORNELIUS",  "DESMOND",   "ELMER",
    "EZEKIEL",  "FLETCHER", "GASTON",     "HORACE",    "IGNATIUS",
    "JETHRO",   "LAZARUS",  "LUCIUS",     "MORDECAI",  "OSWALD",
    "PHINEAS",  "QUENTIN",  "RUFUS",      "SEBASTIAN", "THADDEUS",
    "URBAN",    "VIRGIL",   "WENDELL",    "XAVIER",    "ZEBULON",
    "AGATHA",   "BEATRIX",  "CLEMENTINE", "DELPHINE",  "EUDORA",
    "FLORENCE", "GERTRUDE", "HENRIETTA",  "IMOGEN",    "JOSEPHINE",
    "LAVERNE",  "MATILDA",  "OPHELIA",    "PRUDENCE",  "ROSALIND",
    "SYBIL",    "THEODORA", "WILHELMINA", "ZELDA",     "KATRINA",
    "MAGNOLIA", "PERPETUA", "ODESSA",     "NEVA",
};
// Most frequent first.
const char* const kFamilyNames[] = {
    "SMITH",     "JOHNSON",   "WILLIAMS",   "JONES",     "BROWN",
    "DAVIS",     "MILLER",    "WILSON",     "MOORE",     "TAYLOR",
    "ANDERSON",  "THOMAS",    "JACKSON",    "WHITE",     "HARRIS",
    "MARTIN",    "THOMPSON",  "GARCIA",     "MARTINEZ",  "ROBINSON",
    "CLARK",     "RODRIGUEZ", "LEWIS",      "LEE",       "WALKER",
    "HALL",      "ALLEN",     "YOUNG",      "HERNANDEZ", "KING",
    "WRIGHT",    "LOPEZ",     "HILL",       "SCOTT",     "GREEN",
    "ADAMS",     "BAKER",     "GONZALEZ",   "NELSON",    "CARTER",
    "MITCHELL",  "PEREZ",     "ROBERTS",    "TURNER",    "PHILLIPS",
    "CAMPBELL",  "PARKER",    "EVANS",      "EDWARDS",   "COLLINS",
    "STEWART",   "SANCHEZ",   "MORRIS",     "ROGERS",    "REED",
    "COOK",      "MORGAN",    "BELL",       "MURPHY",    "BAILEY",
    "RIVERA",    "COOPER",    "RICHARDSON", "COX",       "HOWARD",
    "WARD",      "TORRES",    "PETERSON",   "GRAY",      "RAMIREZ",
    "JAMES",     "WATSON",    "BROOKS",     "KELLY",     "SANDERS",
    "PRICE",     "BENNETT",   "WOOD",       "BARNES",    "ROSS",
    "HENDERSON", "COLEMAN",   "JENKINS",    "PERRY",     "POWELL",
    "LONG",      "PATTERSON", "HUGHES",     "FLORES",    "WASHINGTON",
    "BUTLER",    "SIMMONS",   "FOSTER",     "GONZALES",  "BRYANT",
    "ALEXANDER", "RUSSELL",   "GRIFFIN",    "DIAZ",      "HAYES",
    "MYERS",     "FORD",      "HAMILTON",   "GRAHAM",    "SULLIVAN",
    "WALLACE",   "WOODS",     "COLE",       "WEST",      "JORDAN",
    "OWENS",     "REYNOLDS",  "FISHER",     "ELLIS",     "HARRISON",
    "GIBSON",    "MCDONALD",  "CRUZ",       "MARSHALL",  "ORTIZ",
    "GOMEZ",     "MURRAY",    "FREEMAN",    "WELLS",     "WEBB",
    "SIMPSON",   "STEVENS",   "TUCKER",     "PORTER",    "HUNTER",
    "HICKS",     "CRAWFORD",  "HENRY",      "BOYD",      "MASON",
    "MORALES",   "KENNEDY",   "WARREN",     "DIXON",     "RAMOS",
    "REYES",     "BURNS",     "GORDON",     "SHAW",      "HOLMES",
    "RICE",      "ROBERTSON", "HUNT",       "BLACK",     "DANIELS",
    "O'BRIEN",   "SCHMIDT",   "KOWALSKI",   "MUELLER",   "OLSON",
    "LARSON",    "NOWAK",     "HANSEN",     "SCHULTZ",   "WAGNER",
    "BECKER",    "HOFFMAN",
};
// Rare family names are made of two or three of these.
const char* const kFirstSyllables[] = {
    "KOW", "BRZ", "HAL", "MAC", "VAN", "STR", "WIN", "DEL", "FITZ", "ABER",
    "BOR", "CZ",  "DRO", "EST", "FAL", "GRU", "HOL", "JAN", "KRA",  "LUD",
    "MOR", "NEU", "OST", "PIL", "QUI", "ROS", "SZE", "TRE", "ULL",  "WOJ",
};
// Three of the twelve entries are empty, so some names have two parts: HAL + "" + STROM gives
// HALSTROM, HAL + ER + STROM gives HALERSTROM.
const char* const kMiddleSyllables[] = {"",   "",   "",   "AN", "EL", "OR",
                                        "IN", "ER", "US", "OV", "AL", "IT"};
// None of these is empty, nor is a first syllable, so a built family name is never empty. That
// matters because an empty family marks a handle.
const char* const kLastSyllables[] = {
    "ALSKI", "ENBERG", "OWITZ", "ICH", "STROM", "ANDER", "INGTON", "ER",
    "ELLI",  "OS",     "MAN",   "SON", "EK",    "AK",    "ECKI",   "HOFF",
    "QUIST", "BAUER",  "ETTI",  "OLA", "ESCU",  "IAN",   "ENKO",   "STEIN",
};
// A handle is one word from each list with a blank between, such as DARK KNIGHT. There are 14 * 14
// = 196 of them, so two people can have the same one.
const char* const kHandleWords1[] = {
    "DARK", "CAPTAIN", "MAD",   "SILENT",  "CYBER", "NIGHT",  "IRON",
    "LONE", "ACID",    "ELITE", "PHANTOM", "RED",   "COSMIC", "ZERO",
};
const char* const kHandleWords2[] = {
    "KNIGHT", "MODEM", "HACKER", "WIZARD", "RIDER", "WOLF",  "BYTE",
    "PIRATE", "SYSOP", "DRAGON", "GHOST",  "RAVEN", "VIPER", "SHADOW",
};

// Formal names and their nicknames.
struct Nicknames {
  const char* formal;
  // Exactly one blank between two nicknames: Words would turn a double blank into an empty
  // nickname.
  const char* nicknames;  // separated by blanks
};
// The order decides when a nickname stands in several rows, since OtherFormOfName takes the first
// match: CHRIS leads to CHRISTOPHER and not CHRISTINE, STEVE to STEVEN, TED to EDWARD.
const Nicknames kNicknames[] = {
    {"WILLIAM", "BILL WILL BILLY"},
    {"ROBERT", "BOB ROB BOBBY"},
    {"RICHARD", "RICK DICK RICH"},
    {"JAMES", "JIM JIMMY"},
    {"JOHN", "JACK JOHNNY"},
    {"MICHAEL", "MIKE"},
    {"JOSEPH", "JOE JOEY"},
    {"THOMAS", "TOM TOMMY"},
    {"CHARLES", "CHUCK CHARLIE"},
    {"CHRISTOPHER", "CHRIS"},
    {"DANIEL", "DAN DANNY"},
    {"MATTHEW", "MATT"},
    {"ANTHONY", "TONY"},
    {"DONALD", "DON"},
    {"STEVEN", "STEVE"},
    {"STEPHEN", "STEVE"},
    {"ANDREW", "ANDY DREW"},
    {"KENNETH", "KEN KENNY"},
    {"EDWARD", "ED EDDIE TED"},
    {"JEFFREY", "JEFF"},
    {"GREGORY", "GREG"},
    {"RAYMOND", "RAY"},
    {"PATRICK", "PAT"},
    {"DENNIS", "DENNY"},
    {"GERALD", "JERRY"},
    {"TIMOTHY", "TIM"},
    {"RONALD", "RON RONNIE"},
    {"SAMUEL", "SAM"},
    {"BENJAMIN", "BEN"},
    {"NICHOLAS", "NICK"},
    {"ALEXANDER", "ALEX"},
    {"DOUGLAS", "DOUG"},
    {"LAWRENCE", "LARRY"},
    {"FREDERICK", "FRED"},
    {"PHILIP", "PHIL"},
    {"PHILLIP", "PHIL"},
    {"LEONARD", "LEN LENNY"},
    {"THEODORE", "TED TEDDY"},
    {"ELIZABETH", "LIZ BETH BETTY"},
    {"MARGARET", "PEGGY MAGGIE MEG"},
    {"PATRICIA", "PATTY TRISH PAT"},
    {"JENNIFER", "JEN JENNY"},
    {"SUSAN", "SUE SUSIE"},
    {"KATHERINE", "KATE KATHY KATIE"},
    {"CATHERINE", "CATHY CATE"},
    {"KATHLEEN", "KATHY KATE"},
    {"DEBORAH", "DEB DEBBIE"},
    {"DEBRA", "DEB DEBBIE"},
    {"REBECCA", "BECKY"},
    {"CYNTHIA", "CINDY"},
    {"KIMBERLY", "KIM"},
    {"VICTORIA", "VICKY TORI"},
    {"PAMELA", "PAM"},
    {"BARBARA", "BARB"},
    {"JUDITH", "JUDY"},
    {"CAROLYN", "CAROL"},
    {"CHRISTINE", "CHRIS TINA"},
    {"THERESA", "TERRY TESS"},
    {"SANDRA", "SANDY"},
    {"DOROTHY", "DOT DOTTIE"},
    {"VIRGINIA", "GINNY"},
    {"FRANCES", "FRAN"},
};

// Earlier names are drawn more often. NewStreet uses the exponent 0.7, a flatter curve than the
// 0.8 of the personal names.
const char* const kStreetNames[] = {
    "MAIN",       "OAK",        "PINE",     "MAPLE",    "CEDAR",     "ELM",
    "WASHINGTON", "LAKE",       "HILL",     "PARK",     "WALNUT",    "LINCOLN",
    "JEFFERSON",  "CHURCH",     "MILL",     "SPRING",   "RIDGE",     "HIGHLAND",
    "JACKSON",    "FRANKLIN",   "CHESTNUT", "SUNSET",   "WILLOW",    "LOCUST",
    "MADISON",    "2ND",        "3RD",      "4TH",      "5TH",       "1ST",
    "CENTER",     "RIVER",      "UNION",    "COLLEGE",  "GREEN",     "SCHOOL",
    "PROSPECT",   "ADAMS",      "VALLEY",   "MEADOW",   "FOREST",    "BIRCH",
    "DOGWOOD",    "HICKORY",    "POPLAR",   "GRANT",    "MONROE",    "STATE",
    "BROADWAY",   "MARKET",     "SYCAMORE", "LAUREL",   "MULBERRY",  "HOLLY",
    "CHERRY",     "JUNIPER",    "MAGNOLIA", "ASPEN",    "WOODLAND",  "FAIRVIEW",
    "GLENWOOD",   "LAKEVIEW",   "EDGEWOOD", "ORCHARD",  "CHAMPAIGN", "WABASH",
    "GOVERNOR",   "MONTICELLO", "KICKAPOO", "SANGAMON", "ILLINI",    "PRAIRIE",
};

// The suffixes in their short and long forms.
struct StreetSuffix {
  const char* short_form;
  const char* long_form;
};
// PlantedPerson::suffix is an index into this table, and the twelve weights in NewStreet match its
// rows by position. A row added, removed or moved here needs the same change there.
const StreetSuffix kStreetSuffixes[] = {
    {"ST", "STREET"},      {"AVE", "AVENUE"},   {"RD", "ROAD"},
    {"DR", "DRIVE"},       {"LN", "LANE"},      {"CT", "COURT"},
    {"BLVD", "BOULEVARD"}, {"PL", "PLACE"},     {"CIR", "CIRCLE"},
    {"TER", "TERRACE"},    {"PKWY", "PARKWAY"}, {"HWY", "HIGHWAY"},
};
struct City {
  const char* name;
  const char* state;
  int area;
  int zip;   // the lowest zip code
  int zips;  // how many from there
};
// An area code that Area can draw needs at least one row here, or Town would index an empty list.
// Within an area code the first row is favoured by Town. Zip codes are written without a leading
// zero, which would make the literal octal; Zip pads them back to five digits.
const City kCities[] = {
    {"SPRINGFIELD", "IL", 217, 62701, 12},
    {"CHAMPAIGN", "IL", 217, 61820, 3},
    {"URBANA", "IL", 217, 61801, 2},
    {"DECATUR", "IL", 217, 62521, 6},
    {"DANVILLE", "IL", 217, 61832, 2},
    {"QUINCY", "IL", 217, 62301, 5},
    {"MATTOON", "IL", 217, 61938, 1},
    {"CHARLESTON", "IL", 217, 61920, 1},
    {"JACKSONVILLE", "IL", 217, 62650, 1},
    {"TAYLORVILLE", "IL", 217, 62568, 1},
    {"LINCOLN", "IL", 217, 62656, 1},
    {"EFFINGHAM", "IL", 217, 62401, 1},
    {"PEORIA", "IL", 309, 61602, 14},
    {"BLOOMINGTON", "IL", 309, 61701, 4},
    {"NORMAL", "IL", 309, 61761, 1},
    {"GALESBURG", "IL", 309, 61401, 2},
    {"CHICAGO", "IL", 312, 60601, 60},
    {"CARBONDALE", "IL", 618, 62901, 2},
    {"BELLEVILLE", "IL", 618, 62220, 4},
    {"ALTON", "IL", 618, 62002, 1},
    {"ROCKFORD", "IL", 815, 61101, 14},
    {"JOLIET", "IL", 815, 60431, 6},
    {"DEKALB", "IL", 815, 60115, 1},
    {"EVANSTON", "IL", 708, 60201, 4},
    {"OAK PARK", "IL", 708, 60302, 3},
    {"CICERO", "IL", 708, 60804, 1},
    {"ST LOUIS", "MO", 314, 63101, 47},
    {"NEW YORK", "NY", 212, 10001, 40},
    {"LOS ANGELES", "CA", 213, 90001, 68},
    {"DENVER", "CO", 303, 80201, 39},
    {"MIAMI", "FL", 305, 33101, 99},
    {"ATLANTA", "GA", 404, 30301, 50},
    {"SAN FRANCISCO", "CA", 415, 94102, 33},
    {"PORTLAND", "OR", 503, 97201, 39},
    {"AUSTIN", "TX", 512, 78701, 59},
    {"PHOENIX", "AZ", 602, 85001, 51},
    {"MINNEAPOLIS", "MN", 612, 55401, 19},
    {"BOSTON", "MA", 617, 2101, 37},
    {"HOUSTON", "TX", 713, 77001, 99},
    {"BUFFALO", "NY", 716, 14201, 27},
    {"COLUMBIA", "SC", 803, 29201, 29},
    {"SACRAMENTO", "CA", 916, 95814, 25},
    {"NEWARK", "NJ", 201, 7101, 14},
};
// The board's own area code, its neighbours, and the rest of the country.
const int kNearAreas[] = {309, 312, 618, 815, 708, 314};
// One of these is drawn with equal chance, unlike the towns within an area code. A code added here
// needs a row in kCities as well.
const int kFarAreas[] = {212, 213, 303, 305, 404, 415, 503, 512,
                         602, 612, 617, 713, 716, 803, 916, 201};

// Zipf-like draws: rank r (from 1) is drawn with weight 1 / r^s.
class ZipfTable {
 public:
  // Stores running sums of the weights, not the weights: size 3 with s = 1 gives 1, 1.5 and 1.833.
  // The size must be at least 1, because Draw reads the last sum.
  ZipfTable(size_t size, double s) {
    double total = 0;
    for (size_t r = 1; r <= size; ++r) {
      total += 1.0 / std::pow(double(r), s);
      cumulative_.push_back(total);
    }
  }
  // Returns an index from 0, not the rank from 1. It scales a uniform draw to the total weight and
  // finds by bisection the first sum greater than x. With the sums 1, 1.5, 1.833 and x = 1.2, high
  // drops to 1, then low rises to 1, and the result is index 1.
  size_t Draw(Random& random) const {
    double x = random.Unit() * cumulative_.back();
    size_t low = 0, high = cumulative_.size() - 1;
    while (low < high) {
      size_t mid = (low + high) / 2;
      // With <= an x equal to a sum belongs to the next rank, so index i covers the sums from its
      // predecessor's up to but not including its own. As high starts at the last index, the
      // result stays in range even if x should equal the total.
      if (cumulative_[mid] <= x) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low;
  }

 private:
  // Entry i is the sum of the weights of ranks 1 to i + 1. Each weight is positive, so the entries
  // rise, which the bisection relies on.
  std::vector<double> cumulative_;
};

template <size_t N>
const char* ZipfPick(const char* const (&list)[N], double s, Random& random) {
  // There is one table for each list length N, built with the s of the first call; later values of
  // s are ignored. Lists of equal length must therefore be drawn with the same s. kStreetNames,
  // the one list drawn with 0.7, has a length of its own.
  static const ZipfTable table(N, s);
  return list[table.Draw(random)];
}

// Expects upper case: it only lowers letters and never raises one. The first letter of a word is
// left as it stands.
std::string TitleCase(std::string_view upper) {
  std::string s(upper);
  bool start = true;
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z' && !start) c = char(c - 'A' + 'a');
    // Tested after c may have been lowered, hence both letter ranges. A blank or a hyphen starts a
    // new word, so the double name SMITH-JONES from Marry becomes Smith-Jones.
    start = !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && c != '\'';
    if (c == '\'') start = true;  // O'Brien
  }
  return s;
}

// Changes only the case. kUpper and kPunctuated come back as they are, since the dots and commas
// of kPunctuated are put in by NameText and StreetText before they call this.
std::string Typed(std::string_view upper, Typing typing) {
  if (typing == Typing::kTitle) return TitleCase(upper);
  std::string text(upper);
  if (typing == Typing::kLower) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
  }
  return text;
}

// The results are views into the text given, so that text must outlive them. Here it is a string
// literal of kNicknames. Empty text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    size_t blank = text.find(' ');
    words.push_back(text.substr(0, blank));
    // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last word without end.
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return words;
}

}  // namespace

// Works both ways: a formal name gives one of its nicknames at random, a nickname gives its formal
// name, and a name in neither column gives an empty string, which callers must check for. The
// comparison is exact, so the name has to be in upper case. Only the formal case uses up a random
// draw.
std::string OtherFormOfName(const std::string& given, Random& random) {
  for (const Nicknames& entry : kNicknames) {
    std::vector<std::string_view> nicknames = Words(entry.nicknames);
    if (given == entry.formal) {
      return std::string(
          nicknames[size_t(random.Below(int(nicknames.size())))]);
    }
    for (std::string_view nickname : nicknames) {
      if (given == nickname) return entry.formal;
    }
  }
  return "";
}

// Assembles the name in upper case and applies the typing last, so that JR follows the same style
// as the rest. JOHN Q SMITH JR in kPunctuated becomes JOHN Q. SMITH, JR. or, with family_first,
// SMITH, JOHN Q., JR.
std::string NameText(const PlantedPerson& p) {
  // An empty family means a handle, or a name with nothing but the given part; it gets no initial,
  // generation or punctuation.
  if (p.family.empty()) return Typed(p.given, p.name_typing);
  bool dots = p.name_typing == Typing::kPunctuated;
  std::string middle = p.middle;
  if (!middle.empty() && dots) middle += '.';
  std::string text;
  if (p.family_first) {
    text = p.family + (dots ? ", " : " ") + p.given;
    if (!middle.empty()) text += " " + middle;
  } else {
    text = p.given;
    if (!middle.empty()) text += " " + middle;
    text += " " + p.family;
  }
  // The generation shows only if this person types it, so a father and son can print exactly the
  // same name.
  if (p.generation_typed && !p.generation.empty()) {
    text += (dots ? ", " : " ") + p.generation + (dots ? "." : "");
  }
  return Typed(text, p.name_typing);
}

// The year is cut to two digits. 5 March 1964 reads 03/05/64 in the default style, 3/5/64 in style
// 1 and 03-05-64 in style 2.
std::string BirthdayText(const PlantedPerson& p) {
  if (p.birthday_blank) return "";
  char text[32];
  int yy = p.year % 100;
  switch (p.birthday_style) {
    case 1:
      std::snprintf(text, sizeof text, "%d/%d/%02d", p.month, p.day, yy);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%02d-%02d-%02d", p.month, p.day, yy);
      break;
    default:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", p.month, p.day, yy);
      break;
  }
  return text;
}

// Builds house, direction, street, suffix and unit from left to right. House 1204, N, OAK, suffix
// 0 and APT 3 give 1204 N OAK ST APT 3, or 1204 N. OAK ST. #3 when punctuated. A suffix in its
// long form gets no dot.
std::string StreetText(const PlantedPerson& p) {
  if (p.street_blank) return "";
  // A negative suffix marks a PO box or rural route, whose whole text is in street. This has to
  // return before the suffix is used as an index.
  if (p.suffix < 0) return Typed(p.street, p.street_typing);
  const StreetSuffix& suffix = kStreetSuffixes[p.suffix];
  bool dots = p.street_typing == Typing::kPunctuated;
  std::string text = p.house + " ";
  if (!p.direction.empty()) text += p.direction + (dots ? ". " : " ");
  text += p.street + " ";
  text += p.suffix_long ? suffix.long_form : suffix.short_form;
  if (dots && !p.suffix_long) text += '.';
  if (!p.unit.empty()) {
    // Cuts off the four characters of "APT " so that APT 12B becomes #12B. A unit that is not
    // empty must have that prefix; substr throws on one shorter than four characters.
    text += dots ? " #" + p.unit.substr(4) : " " + p.unit;
  }
  return Typed(text, p.street_typing);
}

// The styles match the eight weights in NewPerson by position. Style 3 leaves out the area code,
// so numbers that differ only there read alike; the default, style 7, puts a 1 in front. The line
// keeps its leading zeros: 42 prints as 0042.
std::string PhoneText(const PlantedPerson& p) {
  if (p.phone_blank) return "";
  char text[64];
  int a = p.area, e = p.exchange, l = p.line;
  switch (p.phone_style) {
    case 0:
      std::snprintf(text, sizeof text, "(%03d) %03d-%04d", a, e, l);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%03d-%03d-%04d", a, e, l);
      break;
    case 2:
      std::snprintf(text, sizeof text, "(%03d)%03d-%04d", a, e, l);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%03d-%04d", e, l);
      break;
    case 4:
      std::snprintf(text, sizeof text, "%03d%03d%04d", a, e, l);
      break;
    case 5:
      std::snprintf(text, sizeof text, "%03d %03d %04d", a, e, l);
      break;
    case 6:
      std::snprintf(text, sizeof text, "%03d/%03d-%04d", a, e, l);
      break;
    default:
      std::snprintf(text, sizeof text, "1-%03d-%03d-%04d", a, e, l);
      break;
  }
  return text;
}

// With full_name_lines this shows real_given and real_family, not given and family, so the name
// behind a nickname or handle can still be read here. Otherwise it is the town, such as CHAMPAIGN,
// IL.
std::string Line2Text(const PlantedPerson& p) {
  if (p.line2_blank) return "";
  if (p.full_name_lines) {
    std::string text = p.real_given;
    if (!p.middle.empty()) text += " " + p.middle;
    return Typed(text + " " + p.real_family, p.line2_typing);
  }
  const City& city = kCities[p.city];
  std::string text =
      std::string(city.name) + (p.line2_comma ? ", " : " ") + city.state;
  return Typed(text, p.line2_typing);
}

std::string Line4Text(const PlantedPerson& p) {
  if (p.line4_blank) return "";
  if (!p.full_name_lines) return p.zip;
  const City& city = kCities[p.city];
  std::string text =
      std::string(city.name) + (p.line2_comma ? ", " : " ") + city.state;
  return Typed(text, p.line2_typing) + " " + p.zip;
}

// Sets given, real_given and female and leaves the middle initial and family alone, so Relative
// and Twin can call it again to replace a handle or a clashing name. About 4 in 100 get a rare
// name; the others are split evenly between the two common lists.
void People::GivenName(PlantedPerson& p) {
  if (random_.Chance(0.04)) {
    int i = random_.Below(int(std::size(kRareGivenNames)));
    p.given = kRareGivenNames[i];
    // Index 30 is AGATHA. A man's name added to the first part of the list must raise this bound.
    p.female = i >= 30;  // the rare women's names follow the men's
  } else if (random_.Chance(0.5)) {
    p.given = ZipfPick(kMaleNames, 0.8, random_);
    p.female = false;
  } else {
    p.given = ZipfPick(kFemaleNames, 0.8, random_);
    p.female = true;
  }
  p.real_given = p.given;
  // Some go by their nickname.
  if (random_.Chance(0.2)) {
    std::string other = OtherFormOfName(p.given, random_);
    // Only a shorter form is taken. WILLIAM may become BILL, but BOBBY does not turn into ROBERT,
    // and JAMES stays when JIMMY, of equal length, is drawn.
    if (!other.empty() && other.size() < p.given.size()) p.given = other;
  }
}

void People::FamilyName(PlantedPerson& p) {
  if (random_.Chance(0.35)) {
    p.family = std::string(random_.Pick(kFirstSyllables)) +
               random_.Pick(kMiddleSyllables) + random_.Pick(kLastSyllables);
    p.common_family = false;
  } else {
    p.family = ZipfPick(kFamilyNames, 0.8, random_);
    p.common_family = true;
  }
}

void People::Name(PlantedPerson& p) {
  GivenName(p);
  if (random_.Chance(0.25))
    p.middle = std::string(1, char('A' + random_.Below(26)));
  FamilyName(p);
  // Has to precede the handle step, which clears family; real_given was already kept by GivenName.
  p.real_family = p.family;
  if (random_.Chance(0.03)) {  // a handle; line 2 may still hold the name
    p.given = std::string(random_.Pick(kHandleWords1)) + " " +
              random_.Pick(kHandleWords2);
    p.middle.clear();
    // The empty family is the mark of a handle that NameText, Relative, Twin and JuniorOrSenior
    // test for.
    p.family.clear();
  }
}

// Callers from 13 to 70 years old in 1996, most of them 15 to 40.
void People::Birthday(PlantedPerson& p) {
  // A blank birthday still gets a date drawn below; only BirthdayText hides it. A Twin therefore
  // shares the true date even if one of the two left it out.
  p.birthday_blank = random_.Chance(0.02);
  if (random_.Chance(0.003)) {  // the lazy answer
    p.month = 1, p.day = 1, p.year = 1970;
    return;
  }
  static const int kFrom[] = {13, 18, 25, 35, 45, 55};
  static const int kSpan[] = {5, 7, 10, 10, 10, 16};
  // The bands join without gaps: 13 to 17, 18 to 24, and so on to 55 to 70. Band 2 with a draw of
  // 7 gives age 32 and the year 1964. The years thus run from 1926 to 1983, the limits
  // JuniorOrSenior keeps too.
  int band = random_.Weighted({5, 10, 9, 6, 3, 1});
  int age = kFrom[band] + random_.Below(kSpan[band]);
  p.year = 1996 - age;
  p.month = 1 + random_.Below(12);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Division by 4 is enough for leap years because no century year lies between 1926 and 1983.
  int days = kDays[p.month - 1] + (p.month == 2 && p.year % 4 == 0 ? 1 : 0);
  p.day = 1 + random_.Below(days);
  p.birthday_style = random_.Weighted({90, 6, 4});
}

// Needs p.city set. Adds 0 to zips - 1 to the lowest code: BOSTON with 2101 and a draw of 5 gives
// 02106, the zero coming from %05d.
void People::Zip(PlantedPerson& p) {
  const City& city = kCities[p.city];
  char text[16];
  std::snprintf(text, sizeof text, "%05d", city.zip + random_.Below(city.zips));
  p.zip = text;
  if (random_.Chance(0.05)) {  // ZIP+4
    std::snprintf(text, sizeof text, "-%04d", random_.Below(10000));
    p.zip += text;
  }
}

// Also serves Move, so it first clears what the old address may have left: the blank flag,
// direction and unit. The two box forms clear the house number as well and set suffix to -1, which
// tells StreetText to print street alone.
void People::NewStreet(PlantedPerson& p) {
  p.street_blank = false;
  p.direction.clear();
  p.unit.clear();
  switch (random_.Weighted({93, 5, 2})) {
    case 1:
      p.house.clear();
      p.suffix = -1;
      p.street = "PO BOX " + std::to_string(1 + random_.Below(4000));
      return;
    case 2:
      p.house.clear();
      p.suffix = -1;
      p.street = "RR " + std::to_string(1 + random_.Below(6)) + " BOX " +
                 std::to_string(1 + random_.Below(300));
      return;
    default:
      break;
  }
  // A house number whose first digit follows Benford's law.
  int digits = 1 + random_.Weighted({10, 25, 35, 25, 5});
  // Ten to a uniform power, cut to its whole part, gives digit d with chance log10(1 + 1/d), about
  // 30% for 1. A draw of 0.5 gives 3.16 and so 3. The two checks below hold the result within 1 to
  // 9.
  int first = int(std::pow(10.0, random_.Unit()));
  if (first < 1) first = 1;
  if (first > 9) first = 9;
  p.house = std::string(1, char('0' + first));
  for (int i = 1; i < digits; ++i) p.house += char('0' + random_.Below(10));
  if (random_.Chance(0.12))
    p.direction = std::string(1, "NSEW"[random_.Below(4)]);
  p.street = ZipfPick(kStreetNames, 0.7, random_);
  // One weight for each row of kStreetSuffixes, adding up to 100: ST comes 30 times in 100, HWY
  // once.
  p.suffix = random_.Weighted({30, 20, 12, 12, 8, 6, 3, 3, 2, 2, 1, 1});
  p.suffix_long = random_.Chance(0.2);
  if (random_.Chance(0.1)) {
    // StreetText relies on the prefix being exactly these four characters.
    p.unit = "APT " + std::to_string(1 + random_.Below(30));
    if (random_.Chance(0.4)) p.unit += char('A' + random_.Below(4));
  }
}

// Needs p.area set. Tries numbers until one is new to numbers_, so it would not end once an area
// code had all its numbers given out; with up to 300 exchanges of 10000 lines that is close to
// three million.
void People::NewPhone(PlantedPerson& p) {
  p.phone_blank = false;
  // A few hundred exchanges an area code, each number given once.
  for (;;) {
    // The result lies in 200 to 999. As 7 and 800 share no factor, the 300 draws give 300
    // different exchanges, the same set each time for an area code. For 217 and a draw of 10: 8029
    // + 70 = 8099, the remainder is 99, and the exchange is 299.
    p.exchange = 200 + (p.area * 37 + random_.Below(300) * 7) % 800;
    if (p.exchange % 100 == 11) continue;  // N11 codes are not exchanges
    p.line = random_.Below(10000);
    // Area, exchange and line side by side as ten digits, for instance 2172990042. That is too
    // large for a 32-bit int, hence the LL factors.
    long long number = p.area * 10000000LL + p.exchange * 10000LL + p.line;
    if (numbers_.insert(number).second) return;
  }
}

// Changes only the area code. City, zip code and phone still belong to the old one until Town, Zip
// and NewPhone have run.
void People::Area(PlantedPerson& p) {
  switch (random_.Weighted({70, 20, 10})) {
    case 0:
      p.area = 217;
      break;
    case 1:
      p.area = kNearAreas[random_.Below(int(std::size(kNearAreas)))];
      break;
    default:
      p.area = kFarAreas[random_.Below(int(std::size(kFarAreas)))];
      break;
  }
}

// Picks a city with p.area and leaves the zip code to the caller. The second draw can also hit the
// first city, so SPRINGFIELD, one of twelve in 217, comes up in 1/2 + 1/24, about 54% of cases.
void People::Town(PlantedPerson& p) {
  std::vector<int> cities;
  for (size_t i = 0; i < std::size(kCities); ++i) {
    if (kCities[i].area == p.area) cities.push_back(int(i));
  }
  // The first city of an area code is its largest.
  p.city = random_.Chance(0.5)
               ? cities[0]
               : cities[size_t(random_.Below(int(cities.size())))];
}

// Each of the first three steps reads what the one before it set, so their order is fixed.
void People::Place(PlantedPerson& p) {
  Area(p);
  Town(p);
  Zip(p);
  p.line2_comma = random_.Chance(0.6);
}

PlantedPerson People::NewPerson() {
  PlantedPerson p;
  Name(p);
  Birthday(p);
  Place(p);
  NewStreet(p);
  // Must follow NewStreet, which resets the flag; likewise phone_blank below must follow NewPhone.
  // The hidden street and number stay in the fields.
  p.street_blank = random_.Chance(0.02);
  NewPhone(p);
  p.phone_blank = random_.Chance(0.02);
  p.phone_style = random_.Weighted({35, 30, 8, 10, 6, 4, 2, 5});
  static const Typing kStreetTypings[] = {Typing::kUpper, Typing::kTitle,
                                          Typing::kPunctuated};
  p.street_typing = kStreetTypings[random_.Weighted({70, 25, 5})];
  p.line2_typing = random_.Chance(0.2) ? Typing::kTitle : Typing::kUpper;
  p.full_name_lines = random_.Chance(full_name_lines_);
  // Boards before mail lines were asked for have neither.
  p.line2_blank = p.line4_blank = random_.Chance(0.1);
  // A fresh number for each new person. SharePlace replaces it with the other's, so people of one
  // household have equal numbers and some numbers go unused.
  p.household = ++households_;
  return p;
}

// Copies where the two live but not how they type it. phone_style, street_typing, suffix_long and
// line2_comma stay the receiver's own, so one address may read OAK ST for one and OAK STREET for
// the other. The number is shared without going through numbers_.
void People::SharePlace(const PlantedPerson& from, PlantedPerson& to) {
  to.area = from.area, to.exchange = from.exchange, to.line = from.line;
  to.phone_blank = from.phone_blank;
  to.house = from.house, to.direction = from.direction;
  to.street = from.street, to.suffix = from.suffix, to.unit = from.unit;
  to.street_blank = from.street_blank;
  to.city = from.city, to.zip = from.zip;
  to.household = from.household;
}

// Someone else at the same address and phone, with a birthday and given name of their own. In 85%
// of cases they take the family name, if p has one; the rest keep the name they were drawn with.
PlantedPerson People::Relative(const PlantedPerson& p) {
  PlantedPerson r = NewPerson();
  if (!p.family.empty() && random_.Chance(0.85)) {
    // A NewPerson with a handle has it in given, and adding a family name would print DARK KNIGHT
    // SMITH.
    if (r.family.empty()) GivenName(r);  // no handle: the family name shows
    r.family = r.real_family = p.family;
    r.common_family = p.common_family;
  }
  SharePlace(p, r);
  return r;
}

// Same family name, birthday and place, another given name. Without a family name to share, it
// falls back to Relative.
PlantedPerson People::Twin(const PlantedPerson& p) {
  if (p.family.empty()) return Relative(p);
  PlantedPerson r = NewPerson();
  if (r.family.empty()) GivenName(r);  // no handle
  for (int i = 0;
       i < 20 && (r.given == p.given || r.real_given == p.real_given); ++i) {
    GivenName(r);
  }
  r.family = r.real_family = p.family;
  r.common_family = p.common_family;
  r.month = p.month, r.day = p.day, r.year = p.year;
  SharePlace(p, r);
  return r;
}

// Unlike the other look-alikes this also changes p, which gets the opposite generation and a new
// chance of typing it. Someone who already has a generation is not paired again and gets a
// Relative, with p left as it was.
PlantedPerson People::JuniorOrSenior(PlantedPerson& p) {
  if (p.family.empty() || !p.generation.empty()) return Relative(p);
  PlantedPerson r = NewPerson();
  r.given = p.given, r.real_given = p.real_given, r.middle = p.middle;
  r.family = p.family, r.real_family = p.real_family;
  r.common_family = p.common_family, r.female = p.female;
  int apart = 20 + random_.Below(16);
  // The new person is the son if that keeps the year at 1983 or earlier, else the father. From
  // 1950 with 25 years apart comes a JR of 1975; from 1965, as 1990 is too late, an SR of 1940.
  // The floor of 1926 can narrow the gap: 1949 less 35 is 1914, raised to 1926, still 23 years.
  bool younger = p.year + apart <= 1983;
  r.year = younger ? p.year + apart : std::max(1926, p.year - apart);
  r.generation = younger ? "JR" : "SR";
  p.generation = younger ? "SR" : "JR";
  r.generation_typed = random_.Chance(r.generation == "JR" ? 0.6 : 0.25);
  p.generation_typed = random_.Chance(p.generation == "JR" ? 0.6 : 0.25);
  if (random_.Chance(2.0 / 3)) {
    SharePlace(p, r);
  } else {  // elsewhere in the same town
    // The zip code and phone were drawn for r's former town and area, so both are drawn again; the
    // street can stay.
    r.area = p.area, r.city = p.city;
    Zip(r);
    NewPhone(r);
  }
  return r;
}

// Shares the name alone; birthday, address and phone are those of the new person. The initial is
// not copied but left out or drawn afresh, so it matches only by chance. Two people with one
// handle get no initial.
PlantedPerson People::Namesake(const PlantedPerson& p) {
  PlantedPerson r = NewPerson();
  r.given = p.given, r.real_given = p.real_given;
  r.family = p.family, r.real_family = p.real_family;
  r.common_family = p.common_family, r.female = p.female;
  r.middle.clear();
  if (!r.family.empty() && random_.Chance(0.3))
    r.middle = std::string(1, char('A' + random_.Below(26)));
  return r;
}

// Most moves stay in town, some go to a town of the same area code, and one in ten draws a new
// area code. Town may pick the old town again.
void People::Move(PlantedPerson& p) {
  switch (random_.Weighted({60, 30, 10})) {
    case 0:
      break;
    case 1:
      Town(p);
      break;
    default:
      Area(p);
      Town(p);
      break;
  }
  std::string was = p.zip;
  // Looks for a different zip code but gives up after four tries, since a town with a single code,
  // such as MATTOON, can differ only by a ZIP+4 ending.
  for (int i = 0; i < 4 && p.zip == was; ++i) Zip(p);
  NewStreet(p);
  // Comes after the switch because the number is built from the new area code. NewStreet and
  // NewPhone also clear the blank flags, so a move shows both.
  NewPhone(p);
}

// Draws family names until one differs from the old one. The given name and initial stay, so they
// still link the two records.
void People::Marry(PlantedPerson& p) {
  std::string was = p.family;
  while (p.family == was) FamilyName(p);
  // One in ten keeps both names, as in SMITH-JONES; common_family then describes the new half
  // only.
  if (random_.Chance(0.1)) p.family = was + "-" + p.family;
  p.real_family = p.family;
}

}  // namespace bbs

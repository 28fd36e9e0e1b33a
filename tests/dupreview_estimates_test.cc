// The head's estimates on a board whose true pairs, and the ones no key can
// find, are known: registrations of returning users who retyped all,
// moved (new street and phone: only the name and birthday keys find them),
// or mistyped the name and birthday (only the street and phone keys find
// them), and some who did both and are found by no key at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

enum class Change { kNone, kMoved, kMistyped, kBoth };

struct Person {
  std::string given, family;  // the family name's first letter can change
  int year;                   // of birth, on March 14th
  int number;                 // house number, also the phone's last digits
};

std::string Name(const Person& p, bool mistyped) {
  // Another first letter: another sound key, another name key.
  std::string family = p.family;
  if (mistyped) family[0] = family[0] == 'Z' ? 'Y' : 'Z';
  return p.given + " " + family;
}

// A day mistyped a digit off, past the twelfth so that no day and month
// can be swapped.
std::string Birthday(const Person& p, bool mistyped) {
  return std::string(mistyped ? "03/15/" : "03/14/") + std::to_string(p.year);
}

std::string Street(const Person& p, bool moved) {
  return moved ? std::to_string(9000 - p.number) + " Birch Ave"
               : std::to_string(p.number) + " Oak St";
}

std::string Phone(const Person& p, bool moved) {
  return moved ? "309444" + std::to_string(9000 - p.number)
               : "217555" + std::to_string(p.number);
}

// How many of each kind, and the share of true pairs each estimate says.
struct Board {
  std::string registrations =
      "lead_a,user_id,street_address,phone,voice_phone,birthday\n";
  std::string users = "user_id,birthday,street_address,phone,phone4\n";
  int true_pairs = 0, missed = 0;

  void Add(const Person& p, Change change) {
    users += Name(p, false) + "," + Birthday(p, false) + "," +
             Street(p, false) + "," + Phone(p, false) + "," +
             Phone(p, false).substr(6) + "\n";
    bool moved = change == Change::kMoved || change == Change::kBoth;
    bool mistyped = change == Change::kMistyped || change == Change::kBoth;
    registrations += "1," + Name(p, mistyped) + "," + Street(p, moved) + "," +
                     Phone(p, moved) + ",," + Birthday(p, mistyped) + "\n";
    ++true_pairs;
    missed += change == Change::kBoth;
  }
};

// The head's rate after `words` ("false negatives 11.1%"), as a fraction.
double HeadRate(const std::string& text, const std::string& words) {
  size_t at = text.find(words);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + words.size(), nullptr) / 100;
}

TEST(DupreviewEstimatesTest, FalseNegativesCountTheTruePairsNoKeyFinds) {
  static const char* const kGiven[] = {"MARY",  "JOHN", "ANNA",
                                       "PETER", "RUTH", "OSCAR"};
  static const char* const kFamily[] = {
      "KOWALSKI",   "BERGMAN",    "HOLLIS",    "MARTINEZ",   "DUBROVNIK",
      "ABERNATHY",  "QUINLAN",    "FERRANTE",  "GUSTAFSON",  "LINDQVIST",
      "OKONKWO",    "PETROVA",    "RASMUSSEN", "TAKAHASHI",  "VILLANUEVA",
      "WOJCIK",     "ACHTERBERG", "BLOMQVIST", "CASTELLANO", "DEVEREUX",
      "EHRLICHMAN", "FITZGERALD", "GRABOWSKI", "HALVORSEN",  "IGNATIEV",
      "JABLONSKI",  "KRISTIANSEN"};
  Board board;
  // 12 retyped whole, 6 moved, 6 mistyped, 3 both: 6 x 6 / 12 = 3 missed
  // by both families of keys, and no mixed key (no town) finds any.
  for (int i = 0; i < 27; ++i) {
    Person p{kGiven[i % 6], kFamily[i], 40 + i, 1000 + 37 * i};
    Change change = i < 12   ? Change::kNone
                    : i < 18 ? Change::kMoved
                    : i < 24 ? Change::kMistyped
                             : Change::kBoth;
    board.Add(p, change);
  }
  ScratchDir dir;
  dir.WriteFile("bbssup.txt", NewUserRecords(board.registrations));
  dir.WriteFile("userid.dta", UserIdRecords(board.users));
  RunResult run = RunProgram("dupreview", dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string text = dir.ReadFile("dupreview.txt");
  ASSERT_NE(text.find("Pairs above it:         24 "), std::string::npos)
      << text;
  EXPECT_NE(text.find("No key finds:           3.0 true pairs"),
            std::string::npos)
      << text;
  const double measured = double(board.missed) / board.true_pairs;
  const double head = HeadRate(text, "false negatives ");
  EXPECT_LE(std::fabs(head - measured), std::max(measured / 4, 0.005)) << text;
}

}  // namespace
}  // namespace bbs::e2e

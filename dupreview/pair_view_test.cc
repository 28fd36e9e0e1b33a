/*
 * Checks the pair view and the board's rule for which pairs exist, on one small board of three
 * files. The tests walk tables of cases, each naming a pairing and two record numbers, and build
 * the view or ask the board for each. A failure prints the pairing and the numbers, which tell the
 * cases apart.
 */
#include "dupreview/pair_view.h"

#include <gtest/gtest.h>

#include <string>

#include "dupreview/review_test_board.h"
#include "dupreview/text_cells.h"

namespace bbs {
namespace {

// Every side of every pairing holds records of its own, so a record read
// from the wrong file or at the wrong number shows.
TestBoard SmallBoard() {
  // The three texts are bbssup.txt with 2 records, userid.dta with 3 and userid.dup with 2. The
  // cases below rest on these counts, and on USER TWO standing second in both user files with
  // different birthdays.
  return TestBoard(
      "user_id,birthday,street_address,phone,mail_line2\n"
      "REG ONE,04/12/61,12 Oak St,2175550142,JOHN Q. SMITH\n"
      "REG TWO,11/30/58,4400 N Lake Shore Dr,3125550187,\n",
      "user_id,birthday,street_address,phone,unread_29\n"
      "USER ONE,04/12/61,12 OAK STREET,217-555-0142,JOHN Q. SMITH\n"
      "USER TWO,01/01/70,9 Elm Rd,,\n"
      "USER THREE,11/30/58,,3125550187,\n",
      "user_id,birthday,street_address,phone\n"
      "DUP ONE,01/01/70,9 ELM RD,\n"
      "USER TWO,02/02/72,,\n");
}

TEST(PairViewTest, ReadsEachSideOfEachPairing) {
  struct Case {
    Pairing pairing;
    long n, m;
    std::string new_id, old_id;
    Level birthday;
  };
  // The birthdays decide the level: REG TWO and USER THREE share 11/30/58 and are exact, while
  // 11/30/58 against 04/12/61 is only close in years. The within case takes both of its records
  // from userid.dta, the later one as the new side.
  const Case cases[] = {
      {Pairing::kDefault, 1, 1, "REG ONE", "USER ONE", Level::kExact},
      {Pairing::kDefault, 2, 3, "REG TWO", "USER THREE", Level::kExact},
      {Pairing::kDefault, 2, 1, "REG TWO", "USER ONE", Level::kYearsClose},
      {Pairing::kUsers, 1, 2, "DUP ONE", "USER TWO", Level::kExact},
      {Pairing::kWithin, 3, 1, "USER THREE", "USER ONE", Level::kYearsClose},
  };
  TestBoard board = SmallBoard();
  for (const Case& c : cases) {
    const ReviewBoard& side = board.Board(c.pairing);
    const Scorer scorer = TestBoard::DefaultScorer(side);
    const PairView pair(side, &scorer, c.n, c.m);
    const std::string where = std::string(PairingName(c.pairing)) + " " +
                              std::to_string(c.n) + " " + std::to_string(c.m);
    EXPECT_EQ(FieldText(pair.fresh.user_id()), c.new_id) << where;
    EXPECT_EQ(FieldText(pair.old.user_id()), c.old_id) << where;
    // Only the default pairing has registrations on its new side; the other two read users there.
    EXPECT_EQ(pair.fresh.registration, c.pairing == Pairing::kDefault) << where;
    EXPECT_EQ(pair.fresh_person.record, c.n) << where;
    EXPECT_EQ(pair.old_person.record, c.m) << where;
    EXPECT_EQ(pair.comparison[Field::kBirthday], c.birthday) << where;
    // The score is the scorer's on the view's own comparison.
    const PairScore again =
        scorer.Score(pair.comparison, pair.fresh_person, pair.old_person);
    EXPECT_EQ(pair.score.score, again.score) << where;
    EXPECT_EQ(pair.score.weights, again.weights) << where;
  }
}

// What a verdict records of a pair: decide's description and the page's
// dec line both come from here.
TEST(PairViewTest, NamesTheLevelsAndFingerprintsBothRecords) {
  TestBoard board = SmallBoard();
  const ReviewBoard& side = board.Board(Pairing::kDefault);
  const PairView pair(side, nullptr, 1, 1);
  EXPECT_EQ(pair.score.score, 0);  // no scorer: compared, not scored
  VerdictLevels levels = pair.levels();
  EXPECT_EQ(levels[size_t(Field::kBirthday)], "exact");
  // Held to the comparison's own level, so this checks the naming and the slot without fixing what
  // the two second lines compare as.
  EXPECT_EQ(levels[size_t(Field::kLine2)],
            LevelName(pair.comparison[Field::kLine2]));
  EXPECT_EQ(pair.fingerprint(), Fingerprint(pair.fresh_raw, pair.old_raw));
  // Only the old record differs from the first pair, so an equal fingerprint would mean that the
  // old side is left out of it.
  const PairView other(side, nullptr, 1, 2);
  EXPECT_NE(other.fingerprint(), pair.fingerprint());
}

// Whether a pair exists: the board's answer for tonight's files.
TEST(PairViewTest, TheBoardSaysWhichPairsExist) {
  struct Case {
    Pairing pairing;
    long n, m;
    std::string why;  // empty: the pair exists
  };
  // Both sides of each limit are tried. In users, pair 2 2 is left out for its equal IDs alone,
  // though the birthdays differ; in within, 3 2 exists but 2 2 and 1 2 do not.
  const Case cases[] = {
      {Pairing::kDefault, 2, 3, ""},
      {Pairing::kDefault, 3, 1,
       "no record 3 in bbssup.txt, which holds 2 records"},
      {Pairing::kDefault, 1, 4,
       "no record 4 in userid.dta, which holds 3 records"},
      {Pairing::kDefault, 0, 1, "records count from 1"},
      {Pairing::kDefault, 1, -1, "records count from 1"},
      {Pairing::kUsers, 1, 2, ""},
      {Pairing::kUsers, 2, 2,
       "both hold the user ID USER TWO, a pair users leaves out"},
      {Pairing::kWithin, 3, 2, ""},
      {Pairing::kWithin, 2, 2, "a record is not paired with itself"},
      {Pairing::kWithin, 1, 2,
       "within pairs a record with an earlier one: the pair is 2 1"},
  };
  TestBoard board = SmallBoard();
  for (const Case& c : cases) {
    const ReviewBoard& side = board.Board(c.pairing);
    const std::string where = std::string(PairingName(c.pairing)) + " " +
                              std::to_string(c.n) + " " + std::to_string(c.m);
    EXPECT_EQ(side.WhyNoPair(c.n, c.m), c.why) << where;
    // PairExists must agree with the reason: a pair exists just when the reason is empty.
    EXPECT_EQ(PairExists(side, c.n, c.m), c.why.empty()) << where;
  }
}

}  // namespace
}  // namespace bbs

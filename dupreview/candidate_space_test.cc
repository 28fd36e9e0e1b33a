#include "dupreview/candidate_space.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dupreview/review_test_board.h"

namespace bbs {
namespace {

using Pairs = std::set<std::pair<long, long>>;

// People who share names, birthdays, streets and phones in part, with one
// birthday (01/01/70) common enough for a small cap to skip it.
constexpr char kOld[] =
    "user_id,birthday,street_address,phone\n"
    "JOHN SMITH,04/12/61,12 OAK ST,2175550142\n"
    "\"SMITH, JON\",12/04/61,12 OAK STREET,217-555-0142\n"
    "J SMITH,04/12/62,14 OAK ST,5550142\n"
    "MARY JONES,01/01/70,,\n"
    ",11/30/58,4400 N LAKE SHORE DR,3125550187\n"
    "BOB JONES,01/01/70,4400 LAKESHORE DR,312 555 0178\n"
    "ANN LEE,01/01/70,9 ELM RD,3125550187\n"
    "JOHN SMITH,01/01/70,12 OAK ST,2175550142\n";
// The new side: near copies of some, one with an old user's very ID (left
// out of the users pairing), one who meets nobody.
constexpr char kNew[] =
    "user_id,birthday,street_address,phone\n"
    "JOHN SMITH,04/12/61,12 OAK STREET,2175550142\n"
    "MARY JONES,01/01/70,77 PINE AVE,\n"
    "ROBERT JONES,01/01/70,4400 LAKESHORE DRIVE,3125550178\n"
    "ZED QUUX,07/07/77,1 NOWHERE,9995550000\n"
    "A LEE,01/01/71,9 ELM ROAD,3125550187\n";

// Every pair the walk visits; a pair visited twice fails the test.
Pairs Walked(const CandidateSpace& space) {
  Pairs pairs;
  std::mutex lock;
  space.ForEachCandidate(
      [&](int, long n, long m, const Person& fresh, const Person& old) {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(pairs.insert({n, m}).second) << n << " " << m << " twice";
        EXPECT_EQ(fresh.record, n);
        EXPECT_EQ(old.record, m);
      });
  return pairs;
}

struct Case {
  Pairing pairing;
  long cap;
  int threads;
};

const Case kCases[] = {
    {Pairing::kDefault, 1000, 1}, {Pairing::kDefault, 2, 3},
    {Pairing::kUsers, 1000, 3},   {Pairing::kUsers, 1, 1},
    {Pairing::kWithin, 1000, 1},  {Pairing::kWithin, 2, 3},
};

std::string Named(const Case& c) {
  return std::string(PairingName(c.pairing)) + " cap " + std::to_string(c.cap) +
         " threads " + std::to_string(c.threads);
}

// The walk and explain's account of a pair follow one rule: a pair is
// walked exactly when WhyCandidate calls it a candidate.
TEST(CandidateSpaceTest, TheWalkTakesThePairsTheRuleCallsCandidates) {
  TestBoard test(kNew, kOld, kNew);
  long candidates = 0, capped = 0, left_out = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(Named(c));
    const ReviewBoard& board = test.Board(c.pairing);
    CandidateSpace space(board, c.cap, c.threads, ReviewMemory::Of(1 << 24));
    Pairs walked = Walked(space);
    for (long n = 1; n <= board.new_records(); ++n) {
      for (long m = 1; m <= board.old_records(); ++m) {
        CandidateReason reason = space.WhyCandidate(n, m);
        EXPECT_EQ(reason.candidate(), walked.count({n, m}) == 1)
            << n << " " << m;
        candidates += reason.candidate();
        left_out += reason.left_out;
        for (const SharedKey& key : reason.shared) capped += key.capped;
      }
    }
  }
  // The board shows each part of the rule.
  EXPECT_GT(candidates, 0);
  EXPECT_GT(capped, 0);
  EXPECT_GT(left_out, 0);
}

// Within a budget too small to hold the new records' Persons or to build
// the index at once, the space finds the same candidates, skips the same
// values and estimates the same number of pairs.
TEST(CandidateSpaceTest, ASmallBudgetFindsTheSameCandidates) {
  TestBoard test(kNew, kOld, kNew);
  ReviewMemory small = ReviewMemory::Of(1 << 24);
  small.held_new_bytes = 0;
  small.part_entries = 3;
  for (const Case& c : kCases) {
    SCOPED_TRACE(Named(c));
    const ReviewBoard& board = test.Board(c.pairing);
    CandidateSpace roomy(board, c.cap, c.threads, ReviewMemory::Of(1 << 24));
    CandidateSpace tight(board, c.cap, c.threads, small);
    EXPECT_TRUE(roomy.holds_new());
    EXPECT_FALSE(tight.holds_new());
    EXPECT_EQ(Walked(tight), Walked(roomy));
    EXPECT_EQ(tight.capped_values(), roomy.capped_values());
    EXPECT_EQ(tight.estimated_pairs(), roomy.estimated_pairs());
  }
}

}  // namespace
}  // namespace bbs

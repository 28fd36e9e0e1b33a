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

// A key joining several fields is capped like any other: three people of
// one town with the same initials on one street, each house number three
// digits long, hold one town-street value; a registration that shares only
// that value meets them while the cap allows three and none under a cap
// of two, while a value held by one user still opens its pair.
TEST(CandidateSpaceTest, ALooseKeyHeldByTooManyOpensNothing) {
  constexpr char kTown[] =
      "user_id,unread_29,birthday,street_address,phone\n"
      "BOB SMITH,SPRINGFIELD IL,04/12/61,123 MAIN ST,2175550142\n"
      "BILL SHAW,SPRINGFIELD IL,05/13/62,245 MAIN ST,2175553311\n"
      "BEN STONE,SPRINGFIELD IL,06/14/63,367 MAIN ST,2175557720\n"
      "ANN LEE,SPRINGFIELD IL,07/15/64,9 ELM RD,2175558833\n";
  constexpr char kRegistrations[] =
      "user_id,mail_line2,birthday,street_address,phone\n"
      "BART SIMS,\"Springfield, Il\",01/01/80,456 Main Street,3124440000\n"
      "AL LUND,\"Springfield, Il\",02/02/81,7 Elm Road,3124441111\n";
  TestBoard test(kRegistrations, kTown, "user_id\n");
  const ReviewBoard& board = test.Board(Pairing::kDefault);
  struct Case {
    long cap;
    Pairs pairs;
  } cases[] = {
      {3, {{1, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {2, {{2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    CandidateSpace space(board, c.cap, 1, ReviewMemory::Of(1 << 24));
    EXPECT_EQ(Walked(space), c.pairs);
    CandidateReason reason = space.WhyCandidate(1, 2);
    ASSERT_EQ(reason.shared.size(), 1u);
    EXPECT_EQ(KeyKindName(reason.shared[0].key.kind), "town-street");
    EXPECT_EQ(reason.shared[0].holders, 3);
    EXPECT_EQ(reason.shared[0].capped, c.cap < 3);
  }
}

}  // namespace
}  // namespace bbs

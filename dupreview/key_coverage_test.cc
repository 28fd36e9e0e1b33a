/*
 * Checks the family given to each key kind listed here, then the estimate of unseen pairs on small
 * sets of weighted pairs. Each set is counted twice, once in a single KeyCoverage and once split
 * over two that are merged, and both must come to the same figure.
 */
#include "dupreview/key_coverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace bbs {
namespace {

constexpr KindSet kPerson = KindSet(1) << int(KeyKind::kName);
// A second key of the person's family: a pair opened by both this and kPerson must still be
// counted once, as found by that family alone.
constexpr KindSet kPersonToo = KindSet(1) << int(KeyKind::kBirthday);
constexpr KindSet kPlace = KindSet(1) << int(KeyKind::kPhone7);
constexpr KindSet kMixed = KindSet(1) << int(KeyKind::kTownSound);

// Each family is read off the fields its keys read: a key of the name or
// birthday alone, of the phone or street alone, or of both kinds.
TEST(KeyCoverageTest, FamiliesFollowTheFieldsTheKeysRead) {
  // The kinds are written out by hand in these three loops, so a new KeyKind is checked only once
  // it is added to one of them.
  for (KeyKind kind :
       {KeyKind::kBirthday, KeyKind::kName, KeyKind::kFamilyYear,
        KeyKind::kBirthdaySwap, KeyKind::kBirthdayYear, KeyKind::kFamilyDay}) {
    EXPECT_EQ(FamilyOf(kind), KeyFamily::kPerson) << KeyKindName(kind);
  }
  for (KeyKind kind : {KeyKind::kPhone4, KeyKind::kStreetPrefix,
                       KeyKind::kPhone7, KeyKind::kHouseStreet}) {
    EXPECT_EQ(FamilyOf(kind), KeyFamily::kPlace) << KeyKindName(kind);
  }
  for (KeyKind kind :
       {KeyKind::kNameSound, KeyKind::kTownStreet, KeyKind::kTownSound,
        KeyKind::kPhoneWild, KeyKind::kGivenDate}) {
    EXPECT_EQ(FamilyOf(kind), KeyFamily::kMixed) << KeyKindName(kind);
  }
}

// A group of pairs opened by the same keys, given to Add in one call with their summed weight.
struct Found {
  KindSet opened;
  double weight;
};

struct Case {
  const char* what;
  std::vector<Found> pairs;
  double unseen;
};

TEST(KeyCoverageTest, UnseenFromTheFamiliesThatFindThePairs) {
  const Case cases[] = {
      {"nothing found yet", {}, 0},
      {"every pair found by both", {{kPerson | kPlace, 10}}, 0},
      {"no pair found by both: nothing to go on",
       {{kPerson, 5}, {kPlace, 5}},
       0},
      // 80 by both, 10 by the person's keys alone, 20 by the place's:
      // 10 x 20 / 80 = 2.5 missed by both.
      {"Lincoln-Petersen",
       {{kPerson | kPlace, 80}, {kPerson | kPersonToo, 10}, {kPlace, 20}},
       2.5},
      {"a mixed key found some of those both missed",
       {{kPerson | kPlace, 80}, {kPerson, 10}, {kPlace, 20}, {kMixed, 1}},
       1.5},
      {"mixed keys found more than the estimate: none unseen",
       {{kPerson | kPlace, 80}, {kPerson, 10}, {kPlace, 20}, {kMixed, 4}},
       0},
      {"a mixed key beside a family's keys counts for the family",
       {{kPerson | kPlace | kMixed, 80},
        {kPerson | kMixed, 10},
        {kPlace | kMixed, 20}},
       2.5},
      {"one family alone finds nothing: none missed by both",
       {{kPerson | kPlace, 50}, {kPerson, 10}},
       0},
      {"pairs weighed by their probability",
       {{kPerson | kPlace, 40}, {kPerson, 8}, {kPerson, 0.5}, {kPlace, 10}},
       8.5 * 10 / 40.0},
      {"a pair no key opens is no candidate and not counted",
       {{kPerson | kPlace, 80}, {kPerson, 10}, {kPlace, 20}, {0, 30}},
       2.5},
  };
  for (const Case& c : cases) {
    // Pairs at even places go to `first`, the others to `second`. In the Lincoln-Petersen case
    // `first` holds 80 and 20 and `second` holds 10; each alone gives 0, and only the merged sums
    // give 2.5, so a Merge that left out a sum would show.
    KeyCoverage whole, first, second;
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      whole.Add(c.pairs[i].opened, c.pairs[i].weight);
      (i % 2 == 0 ? first : second).Add(c.pairs[i].opened, c.pairs[i].weight);
    }
    first.Merge(second);
    // The weights may be fractions, as in 8.5 x 10 / 40 = 2.125, so the figures are compared
    // within a small tolerance for rounding.
    EXPECT_NEAR(whole.Unseen(), c.unseen, 1e-12) << c.what;
    EXPECT_NEAR(first.Unseen(), c.unseen, 1e-12) << c.what << " (merged)";
  }
}

}  // namespace
}  // namespace bbs

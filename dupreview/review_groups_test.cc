/*
 * Checks how GroupPairs joins kept pairs and reviewer verdicts into numbered groups. Each case
 * gives the verdicts to plant and the groups to expect; Verdicts turns them into a verdict book
 * whose fingerprints come from the board's own records, and the loop compares what GroupPairs
 * makes of it. The kept pairs and the threshold stay the same throughout, so the verdicts alone
 * make the cases differ.
 */
#include "dupreview/review_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/field.h"
#include "dupreview/candidate_space.h"
#include "dupreview/review_test_board.h"

namespace bbs {
namespace {

using RecordPairs = std::vector<std::pair<long, long>>;

// Tonight's verdicts on pairs of the within pairing of `board`, each
// holding (made on the records as they are).
VerdictsTonight Verdicts(const ReviewBoard& board, const RecordPairs& same,
                         const RecordPairs& different) {
  VerdictBook book;
  auto add = [&](const RecordPairs& pairs, Verdict verdict) {
    for (auto [n, m] : pairs) {
      SideRecord fresh, old;
      board.ReadNew(n, fresh);
      board.ReadOld(m, old);
      VerdictLine line;
      // A verdict is found by pairing and both record numbers, in the order new, old, so the cases
      // list the higher number first, as kKept does.
      line.key = {Pairing::kWithin, uint64_t(n), uint64_t(m)};
      line.new_user_id = std::string(FieldValue(fresh.user_id()));
      line.old_user_id = std::string(FieldValue(old.user_id()));
      line.fingerprint = Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old));
      line.verdict = verdict;
      book[line.key] = line;
    }
  };
  add(same, Verdict::kSame);
  add(different, Verdict::kDifferent);
  return VerdictsTonight(HeldVerdictsOf(book), board, BookVerdictLines(book));
}

// What a ReviewGroup should hold, without its number: the test checks that against the position in
// the list.
struct Group {
  std::vector<long> records;
  RecordPairs contradictions;
  bool operator==(const Group&) const = default;
};

struct Case {
  const char* what;
  RecordPairs same, different;
  std::vector<int> of_pair;   // each kept pair's group
  std::vector<Group> groups;  // by number
};

// Kept pairs, best first: two that chain 1, 2 and 3 together, one of 4
// and 5, and one of 6 and 4 below the threshold (score 0).
const std::vector<KeptPair> kKept = {
    {50, 2, 1, false},
    {40, 5, 4, false},
    {30, 3, 2, false},
    {-10, 6, 4, false},
};

// Without verdicts, 2-1 and 3-2 chain into group 1 and 5-4 makes group 2, while 6-4 at -10 is
// under the threshold of 0 and joins nothing. The verdict 6 = 5 brings record 6 into group 2, yet
// the pair 6-4 still has group 0, since a pair below the threshold gets no number even when both
// its records share a group.
TEST(ReviewGroupsTest, PairsAndVerdictsMakeTheGroups) {
  const Case cases[] = {
      {"pairs above the threshold only",
       {},
       {},
       {1, 2, 1, 0},
       {{{1, 2, 3}, {}}, {{4, 5}, {}}}},
      {"a same verdict joins a record to a group",
       {{6, 5}},
       {},
       {1, 2, 1, 0},
       {{{1, 2, 3}, {}}, {{4, 5, 6}, {}}}},
      {"a same verdict joins two groups",
       {{4, 3}},
       {},
       {1, 1, 1, 0},
       {{{1, 2, 3, 4, 5}, {}}}},
      {"a different verdict within a group contradicts it; across, not",
       {},
       {{3, 1}, {4, 1}},
       {1, 2, 1, 0},
       {{{1, 2, 3}, {{3, 1}}}, {{4, 5}, {}}}},
  };
  TestBoard test("user_id\nA\n", "user_id\nA\nB\nC\nD\nE\nF\n", "user_id\nA\n");
  const ReviewBoard& board = test.Board(Pairing::kWithin);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VerdictsTonight verdicts = Verdicts(board, c.same, c.different);
    ReviewGroups groups = GroupPairs(kKept, verdicts, 0);
    EXPECT_EQ(groups.of_pair, c.of_pair);
    std::vector<Group> made;
    for (size_t i = 0; i < groups.groups.size(); ++i) {
      EXPECT_EQ(groups.groups[i].number, int(i + 1));
      made.push_back(
          {groups.groups[i].records, groups.groups[i].contradictions});
      for (long record : groups.groups[i].records) {
        EXPECT_EQ(groups.GroupOfRecord(record), int(i + 1));
      }
    }
    EXPECT_EQ(made, c.groups);
    long contradictory = 0;
    for (const Group& group : c.groups) {
      contradictory += !group.contradictions.empty();
    }
    EXPECT_EQ(groups.contradictory(), contradictory);
  }
}

}  // namespace
}  // namespace bbs

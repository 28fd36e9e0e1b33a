#include "dupreview/every_candidate.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace bbs {
namespace {

struct Scored {
  int32_t tenths;
  int count;
};

ScoreTally TallyOf(const std::vector<Scored>& scores) {
  ScoreTally tally;
  for (const Scored& s : scores) {
    for (int k = 0; k < s.count; ++k) tally.Add(s.tenths);
  }
  return tally;
}

// The batches cover every score from the best down, each score once (a
// score cut into ranges of new records covers every new record once, the
// ranges in order), and hold at most `most` tallied pairs unless a score
// alone holds more, which is cut into ranges of half a batch each.
TEST(ScoreBatchesTest, CoverEveryScoreOnceWithinTheBatchSize) {
  struct Case {
    std::string name;
    std::vector<Scored> scores;
    uint64_t most;
    uint32_t news;
    size_t batches;
  };
  const Case cases[] = {
      {"none", {}, 4, 10, 1},
      {"all in one", {{10, 1}, {5, 2}}, 4, 10, 1},
      {"in groups of scores", {{10, 3}, {5, 3}, {0, 3}}, 4, 10, 3},
      {"one score too many", {{10, 1}, {5, 9}, {0, 1}}, 4, 10, 1 + 5 + 1},
      {"the best too many", {{700, 9}, {0, 1}}, 4, 10, 5 + 1},
      {"the worst too many", {{10, 1}, {-900, 9}}, 4, 10, 1 + 5},
      {"more ranges than records", {{5, 9}}, 1, 3, 3 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScoreTally tally = TallyOf(c.scores);
    const std::vector<ScoreBatch> batches = ScoreBatches(tally, c.most, c.news);
    ASSERT_EQ(batches.size(), c.batches);
    EXPECT_EQ(batches.front().high, INT32_MAX);
    EXPECT_EQ(batches.back().low, INT32_MIN);
    for (size_t i = 0; i < batches.size(); ++i) {
      const ScoreBatch& b = batches[i];
      EXPECT_LE(b.low, b.high) << i;
      const bool cut = b.first_new != 1 || b.last_new != UINT32_MAX;
      if (!cut) {
        EXPECT_LE(tally.Between(b.low, b.high + (b.high < INT32_MAX)), c.most)
            << i;
      }
      if (i == 0) continue;
      const ScoreBatch& a = batches[i - 1];
      if (a.low == b.low && a.high == b.high) {
        EXPECT_EQ(b.first_new, a.last_new + 1) << i;  // the next range
      } else {
        EXPECT_EQ(b.high, a.low - 1) << i;  // the next scores
        EXPECT_EQ(b.first_new, 1u) << i;
        if (a.first_new != 1 || a.last_new != UINT32_MAX) {
          EXPECT_EQ(a.last_new, c.news) << i;  // a cut ends at the last
        }
      }
    }
  }
}

}  // namespace
}  // namespace bbs

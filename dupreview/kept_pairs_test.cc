#include "dupreview/kept_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bbs {
namespace {

// Pairs offered by several workers in turn, far more above the threshold
// than may be kept: the best `most` of them all are kept, whichever worker
// cut its list when, and every changed pair besides.
TEST(KeptPairsTest, KeepsTheBestOfAllAndEveryChangedPair) {
  struct Case {
    uint64_t most;
    size_t workers;
  };
  for (Case c : {Case{1000, 1}, Case{100, 4}, Case{7, 3}}) {
    SCOPED_TRACE(std::to_string(c.most) + " of " + std::to_string(c.workers));
    const int32_t threshold = 5;
    KeptPairs kept(threshold, c.most, c.workers);
    std::vector<KeptPair> above, changed;
    uint64_t state = 12345;
    for (long n = 1; n <= 5000; ++n) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      int32_t score = int32_t(state >> 33) % 400 - 200;
      long m = n % 97 + 1;
      bool is_changed = n % 501 == 0;
      kept.Offer(int(size_t(n) % c.workers), n, m, score, is_changed);
      KeptPair pair{score, uint32_t(n), uint32_t(m), is_changed};
      if (is_changed) {
        changed.push_back(pair);
      } else if (score >= threshold) {
        above.push_back(pair);
      }
    }
    KeptList list = kept.Finish();
    std::sort(above.begin(), above.end());
    EXPECT_EQ(list.above, above.size());
    ASSERT_LT(c.most, above.size());
    std::vector<KeptPair> expected(above.begin(), above.begin() + long(c.most));
    EXPECT_EQ(list.listed_from, expected.back().score);
    expected.insert(expected.end(), changed.begin(), changed.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(list.pairs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(list.pairs[i].new_record, expected[i].new_record) << i;
      EXPECT_EQ(list.pairs[i].score, expected[i].score) << i;
      EXPECT_EQ(list.pairs[i].changed, expected[i].changed) << i;
    }
  }
}

// When all the pairs above the threshold fit, they are all kept and no
// least score is given.
TEST(KeptPairsTest, AllThatFitAreKept) {
  KeptPairs kept(0, 1000, 2);
  kept.Offer(0, 1, 1, 10, false);
  kept.Offer(1, 2, 1, -3, false);
  kept.Offer(1, 3, 1, 30, false);
  KeptList list = kept.Finish();
  EXPECT_EQ(list.above, 2u);
  EXPECT_FALSE(list.listed_from.has_value());
  ASSERT_EQ(list.pairs.size(), 2u);
  EXPECT_EQ(list.pairs[0].new_record, 3u);
  EXPECT_EQ(list.pairs[1].new_record, 1u);
}

}  // namespace
}  // namespace bbs

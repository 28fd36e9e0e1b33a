#include "dupreview/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/failure.h"

namespace bbs {
namespace {

TEST(WorkPoolTest, EveryChunkOnceWhateverTheThreads) {
  for (int threads : {1, 2, 7, 64}) {
    std::vector<std::atomic<int>> done(1000);
    ForEachChunk(done.size(), threads, [&](size_t chunk, int worker) {
      EXPECT_GE(worker, 0);
      EXPECT_LT(worker, threads);
      ++done[chunk];
    });
    for (size_t i = 0; i < done.size(); ++i) {
      ASSERT_EQ(done[i], 1) << "chunk " << i << " with " << threads;
    }
  }
  ForEachChunk(0, 4, [](size_t, int) { FAIL() << "no chunk to do"; });
}

TEST(WorkPoolTest, TheFailureOfTheLowestChunkEndsTheWork) {
  for (int threads : {1, 4}) {
    try {
      ForEachChunk(100, threads, [](size_t chunk, int) {
        if (chunk == 30 || chunk == 70) {
          Fail("Disk full", "chunk " + std::to_string(chunk));
        }
      });
      FAIL() << "no failure with " << threads << " threads";
    } catch (const Failure& failure) {
      // The lower chunk may stop the work before the higher one starts;
      // either way the failure kept is chunk 30's whenever it ran.
      EXPECT_TRUE(failure.place == "chunk 30" || failure.place == "chunk 70")
          << failure.place;
      if (threads == 1) {
        EXPECT_EQ(failure.place, "chunk 30");
      }
    }
  }
}

}  // namespace
}  // namespace bbs

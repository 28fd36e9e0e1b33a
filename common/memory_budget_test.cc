/*
 * Checks which byte counts are accepted or refused, and how many records fit a block at the limits
 * of the budget.
 */
#include "common/memory_budget.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(MemoryBudgetTest, ByteCounts) {
  struct Case {
    const char* text;
    std::optional<size_t> bytes;
  };
  // The two long rows of nines fail at different checks: the first has more than 18 digits, the
  // second parses but would overflow when shifted by 30. "5iB" fails because iB needs a K, M or G
  // before it.
  const Case cases[] = {
      {"0", 0},
      {"4096", 4096},
      {"64K", 64 << 10},
      {"64k", 64 << 10},
      {"256M", size_t(256) << 20},
      {"2G", size_t(2) << 30},
      {"12MB", size_t(12) << 20},
      {"12mb", size_t(12) << 20},
      {"64KiB", 64 << 10},
      {"64KB", 64 << 10},
      {"2GiB", size_t(2) << 30},
      {"4096B", 4096},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"MB", std::nullopt},
      {"12abc", std::nullopt},
      {"5iB", std::nullopt},
      {"64KX", std::nullopt},
      {"64 M", std::nullopt},
      {"64T", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"1.5G", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"99999999999G", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseByteCount(c.text), c.bytes) << '"' << c.text << '"';
  }
}

TEST(MemoryBudgetTest, RecordsPerBlock) {
  EXPECT_EQ(RecordsPerBlock(1, 143, 1 << 20), 1u);
  EXPECT_EQ(RecordsPerBlock(0, 143, 1 << 20), 1u);
  // 1000 / 143 is 6.99, rounded down; in the next case the cap of 2^20 bytes is below the budget,
  // and 1048576 / 143 gives 7332.
  EXPECT_EQ(RecordsPerBlock(1000, 143, 1 << 20), 6u);
  EXPECT_EQ(RecordsPerBlock(kDefaultMemoryBudget, 143, 1 << 20), 7332u);
}

}  // namespace
}  // namespace bbs

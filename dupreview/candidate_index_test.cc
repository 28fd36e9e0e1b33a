/*
 * Builds small indexes from unsorted entries and reads them back through Find and Records,
 * checking grouping, order, record widths, dropped values, caps and threading. Build sorts and
 * seals, so lookups work straight after it. Old counts must be in place before Cap, which compares
 * them once and stores the marks.
 */
#include "dupreview/candidate_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace bbs {
namespace {

// Copies the list out, since a RecordList only points into the index's arrays; a value not found
// gives an empty vector.
std::vector<uint32_t> RecordsOf(const CandidateIndex& index, uint64_t value) {
  uint32_t id = index.Find(value);
  if (id == CandidateIndex::kNone) return {};
  auto records = index.Records(id);
  return {records.begin(), records.end()};
}

TEST(CandidateIndexTest, EachValueListsItsRecordsInOrder) {
  CandidateIndex index;
  // Six entries make a single piece, so four threads still sort in one go. The repeated {7, 2} is
  // stored once.
  index.Build({{7, 3}, {9, 1}, {7, 1}, {7, 2}, {5, 4}, {7, 2}}, false, 4);
  EXPECT_EQ(index.values(), 3u);
  EXPECT_EQ(RecordsOf(index, 7), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(RecordsOf(index, 9), (std::vector<uint32_t>{1}));
  EXPECT_EQ(RecordsOf(index, 5), (std::vector<uint32_t>{4}));
  EXPECT_EQ(index.Find(8), CandidateIndex::kNone);
  EXPECT_EQ(CandidateIndex().Find(7), CandidateIndex::kNone);
}

// Records are held in three bytes until one needs a fourth: numbers past
// 16 and 24 bits come back whole, those before them too.
TEST(CandidateIndexTest, RecordNumbersOfEveryWidthComeBackWhole) {
  const uint32_t big = (uint32_t(1) << 24) + 5, wide = (uint32_t(1) << 16) + 3;
  CandidateIndex index;
  // Sorted, value 7 pushes 3 and wide before big, whose top byte is 1: the fourth-byte array
  // starts there, filled with two zeros for the earlier records.
  index.Build({{7, 3}, {9, UINT32_MAX - 1}, {7, big}, {7, wide}, {9, 2}}, false,
              1);
  EXPECT_EQ(RecordsOf(index, 7), (std::vector<uint32_t>{3, wide, big}));
  EXPECT_EQ(RecordsOf(index, 9), (std::vector<uint32_t>{2, UINT32_MAX - 1}));
  CandidateIndex narrow;
  narrow.Build({{7, wide}, {7, 1}}, false, 1);
  EXPECT_EQ(RecordsOf(narrow, 7), (std::vector<uint32_t>{1, wide}));
}

TEST(CandidateIndexTest, AFileAgainstItselfDropsValuesHeldOnce) {
  CandidateIndex index;
  index.Build({{7, 3}, {9, 1}, {7, 1}}, true, 1);
  EXPECT_EQ(index.values(), 1u);
  EXPECT_EQ(index.Find(9), CandidateIndex::kNone);
  // Without counters, old_count falls back to the list's length, here 2.
  index.CountOldAsNew();
  EXPECT_EQ(index.old_count(index.Find(7)), 2u);
}

TEST(CandidateIndexTest, TheCapSkipsValuesHeldByMoreOldRecords) {
  // Values 1 to 3 of kind 0 under a cap of 4; value 4 and 5 of kind 2
  // under a cap of 2.
  constexpr uint64_t kKindTwo = uint64_t(2) << 60;
  CandidateIndex index;
  index.Build({{1, 1}, {2, 1}, {3, 2}, {kKindTwo | 4, 1}, {kKindTwo | 5, 2}},
              false, 1);
  for (int i = 0; i < 5; ++i) index.CountOld(index.Find(1));
  // Exactly four holders stay under the cap of 4, as only a larger count is skipped.
  for (int i = 0; i < 4; ++i) index.CountOld(index.Find(2));
  for (int i = 0; i < 3; ++i) index.CountOld(index.Find(kKindTwo | 4));
  for (int i = 0; i < 2; ++i) index.CountOld(index.Find(kKindTwo | 5));
  std::array<long, 16> caps;
  caps.fill(4);
  caps[2] = 2;
  index.Cap(caps);
  EXPECT_TRUE(index.capped(index.Find(1)));
  EXPECT_FALSE(index.capped(index.Find(2)));
  EXPECT_FALSE(index.capped(index.Find(3)));
  EXPECT_TRUE(index.capped(index.Find(kKindTwo | 4)));
  EXPECT_FALSE(index.capped(index.Find(kKindTwo | 5)));
}

TEST(CandidateIndexTest, ManyValuesSortedOnManyThreadsAsOnOne) {
  std::vector<CandidateIndex::Entry> entries;
  // 300000 / 65536 + 1 gives 5 pieces on eight threads, so the merges include a piece without a
  // partner.
  for (uint32_t r = 1; r <= 300000; ++r) {
    entries.push_back({uint64_t(r * 2654435761u % 1000), r});
  }
  CandidateIndex one, many;
  one.Build(entries, false, 1);
  many.Build(entries, false, 8);
  ASSERT_EQ(one.values(), many.values());
  for (uint64_t v = 0; v < 1000; ++v) {
    ASSERT_EQ(RecordsOf(one, v), RecordsOf(many, v)) << v;
  }
}

}  // namespace
}  // namespace bbs

#include "dupreview/review_memory.h"

#include "common/memory_budget.h"
#include "dupreview/candidate_index.h"
#include "dupreview/kept_pairs.h"

namespace bbs {
namespace {

// What one thread holds of its own: its counts of the comparison
// patterns, its slices of dupreview.csv's rows (4 of 512 rows, 500 bytes
// or less a row), the touched part of its stack, and its tallies.
constexpr size_t kCsvRowsBytes = 4 * 512 * 500;
constexpr size_t kStackAndTallyBytes = 128 << 10;

size_t ThreadBytes(uint64_t kept_pairs) {
  return PatternCounts::HeldBytes() + kCsvRowsBytes + kStackAndTallyBytes +
         size_t(kept_pairs + kept_pairs / 4) * sizeof(KeptPair);
}

}  // namespace

ReviewMemory ReviewMemory::Of(size_t budget) {
  ReviewMemory memory;
  memory.budget = budget;
  memory.held_new_bytes = budget / 2;
  memory.index_entries = std::max<uint64_t>(
      budget / 32 / sizeof(CandidateIndex::Entry), uint64_t(1) << 16);
  memory.kept_pairs = std::max<uint64_t>(1000, budget / 4096);
  memory.batch_pairs = std::max<uint64_t>(1, budget / 4 / sizeof(KeptPair));
  memory.threads = int(std::clamp<size_t>(
      budget / 4 / ThreadBytes(memory.kept_pairs), 1, kMostThreads));
  return memory;
}

ReviewMemory ReviewMemory::OfThisRun() { return Of(MemoryBudget()); }

}  // namespace bbs

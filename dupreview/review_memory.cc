#include "dupreview/review_memory.h"

#include "common/memory_budget.h"
#include "dupreview/candidate_index.h"
#include "dupreview/kept_pairs.h"
#include "dupreview/model.h"

namespace bbs {
namespace {

// What one thread holds of its own: its counts of the comparison
// patterns, its slices of dupreview.csv's rows (4 of 512 rows, 500 bytes
// or less a row), the touched part of its stack, and its tallies.
constexpr size_t kCsvRowsBytes = 4 * 512 * 500;
constexpr size_t kStackAndTallyBytes = 128 << 10;

size_t BytesOfThread(uint64_t kept_pairs) {
  return PatternCounts::HeldBytes() + kCsvRowsBytes + kStackAndTallyBytes +
         size_t(kept_pairs + kept_pairs / 4) * sizeof(KeptPair);
}

}  // namespace

ReviewMemory ReviewMemory::Of(size_t budget) {
  ReviewMemory memory;
  memory.budget = budget;
  memory.held_new_bytes = budget / 2;
  memory.kept_pairs = std::max<uint64_t>(1000, budget / 4096);
  memory.threads = int(std::clamp<size_t>(
      budget / 4 / BytesOfThread(memory.kept_pairs), 1, kMostThreads));
  return memory;
}

ReviewMemory ReviewMemory::OfThisRun() { return Of(MemoryBudget()); }

size_t ReviewMemory::ThreadBytes() const { return BytesOfThread(kept_pairs); }

size_t ReviewMemory::IndexRoom(size_t held, long olds) const {
  return Left(held + TermCounts::HeldBytes(olds), 1);
}

int ReviewMemory::ThreadsBeside(size_t held, int asked) const {
  const size_t more = Left(held, 1) / ThreadBytes();
  return int(std::min<size_t>(size_t(std::max(asked, 1)), 1 + more));
}

size_t ReviewMemory::Left(size_t held, int threads) const {
  const size_t taken = held + size_t(std::max(threads - 1, 0)) * ThreadBytes();
  return taken >= budget ? 0 : budget - taken;
}

}  // namespace bbs

#include "dupreview/review_memory.h"

#include "common/memory_budget.h"
#include "dupreview/candidate_index.h"
#include "dupreview/kept_pairs.h"

namespace bbs {

ReviewMemory ReviewMemory::Of(size_t budget) {
  ReviewMemory memory;
  memory.budget = budget;
  memory.held_new_bytes = budget / 2;
  memory.index_entries = std::max<uint64_t>(
      budget / 32 / sizeof(CandidateIndex::Entry), uint64_t(1) << 16);
  memory.kept_pairs = std::max<uint64_t>(1000, budget / 4096);
  memory.batch_pairs = std::max<uint64_t>(1, budget / 4 / sizeof(KeptPair));
  return memory;
}

ReviewMemory ReviewMemory::OfThisRun() { return Of(MemoryBudget()); }

}  // namespace bbs

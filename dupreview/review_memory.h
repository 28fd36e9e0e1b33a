// What each part of a review run may hold, made once from the memory budget
// (BBS_MEMORY_BUDGET, memory_budget.h) and handed down with the run's
// settings: the one place where the budget is divided.
//
//   held_new_bytes   the new records' Persons are held when they take no
//                    more than half the budget; else each is made again
//                    from the mapping whenever it is wanted.
//   index_entries    the candidate index is built from every new record's
//                    keys at once when they fit a 32nd of the budget (and
//                    never fewer than 65,536 entries), else in parts of
//                    the values, each sorted with as much again beside it.
//   ComparedPairs()  the first pass keeps every candidate's comparison for
//                    the second while they fit a quarter of what the held
//                    Persons leave of the budget.
//   kept_pairs       the pairs kept for the outputs: one for each 4 KiB of
//                    the budget, and never fewer than 1,000. A pair costs
//                    far less (itself, its share of the groups), but each
//                    thread may hold a list of them, and no reviewer reads
//                    more anyway.
//   batch_pairs      --all writes every candidate in batches of scores,
//                    each holding no more pairs than fit a quarter of the
//                    budget.
#ifndef BBS_DUPREVIEW_REVIEW_MEMORY_H_
#define BBS_DUPREVIEW_REVIEW_MEMORY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace bbs {

struct ReviewMemory {
  size_t budget = 0;  // bytes, all of it
  size_t held_new_bytes = 0;
  uint64_t index_entries = 0;
  uint64_t kept_pairs = 0;
  uint64_t batch_pairs = 0;

  // The budget divided as above.
  static ReviewMemory Of(size_t budget);
  // The budget of this run (MemoryBudget()) divided.
  static ReviewMemory OfThisRun();

  // The bytes the first pass's comparisons may take once `held_bytes` are
  // held by the new records' Persons.
  size_t ComparedBytes(size_t held_bytes) const {
    return (budget - std::min(budget, held_bytes)) / 4;
  }
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_MEMORY_H_

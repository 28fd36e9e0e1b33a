// What each part of a review run may hold, made once from the memory budget
// (BBS_MEMORY_BUDGET, memory_budget.h) and handed down with the run's
// settings: the one place where the budget is divided.
//
//   held_new_bytes   the new records' Persons are held when they take no
//                    more than half the budget, and while the index, the
//                    term counts and one thread fit beside them; else each
//                    is made again from the mapping whenever it is wanted.
//   IndexRoom()      the candidate index and the lists of keys it is
//                    sorted from take what the budget leaves once the held
//                    Persons and the old records' term counts (8 bytes
//                    each) are counted. The keys are sorted in parts of
//                    the values, each part's list (with the room its sort
//                    needs) within a quarter of that, so that a small
//                    budget costs a few more passes over the new records,
//                    never hundreds. An index that cannot fit beside its
//                    last part refuses the run (Out of memory, before any
//                    output is written).
//   Left()           what the first pass's kept comparisons and --all's
//                    batches of scored pairs may take: what the budget
//                    leaves once everything held and the threads are
//                    counted.
//   kept_pairs       the pairs kept for the outputs: one for each 4 KiB of
//                    the budget, and never fewer than 1,000. A pair costs
//                    far less (itself, its share of the groups), but each
//                    thread may hold a list of them, and no reviewer reads
//                    more anyway.
//   threads          the most threads the run uses, whatever --threads
//                    asks (at most kMostThreads): as many as fit a quarter
//                    of the budget, and never fewer than one; fewer again
//                    when what the run holds leaves less (ThreadsBeside;
//                    the first thread is the program's own). Each thread
//                    holds its own counts of the comparison
//                    patterns (1 MiB), its rows of dupreview.csv before
//                    they are written (about 1 MiB), its stack and tallies,
//                    and its list of kept pairs (up to a quarter more than
//                    kept_pairs): 3.4 MiB a thread at the default 256 MiB
//                    (19 threads), 2.4 MiB at 64 MiB (6), 2.2 MiB at 16 MiB
//                    (1).
#ifndef BBS_DUPREVIEW_REVIEW_MEMORY_H_
#define BBS_DUPREVIEW_REVIEW_MEMORY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace bbs {

// The most threads --threads may ask for.
inline constexpr int kMostThreads = 256;

struct ReviewMemory {
  size_t budget = 0;  // bytes, all of it
  size_t held_new_bytes = 0;
  // The most keys one part of the index is sorted from; 0: as many as
  // IndexRoom leaves (set, it makes many parts of a small board).
  uint64_t part_entries = 0;
  uint64_t kept_pairs = 0;
  int threads = 1;

  // The budget divided as above.
  static ReviewMemory Of(size_t budget);
  // The budget of this run (MemoryBudget()) divided.
  static ReviewMemory OfThisRun();

  // The threads to use when `asked` (from 1) are asked for.
  int ThreadsFor(int asked) const { return std::min(asked, threads); }

  // The bytes one thread holds of its own.
  size_t ThreadBytes() const;

  // The bytes the index and its parts' keys may take when `held` bytes are
  // held besides (the Persons), and the term counts of `olds` old records.
  size_t IndexRoom(size_t held, long olds) const;

  // The threads, from 1 to `asked`, that fit beside `held` bytes. The
  // first thread's own memory is counted with the program's own (its code,
  // its stack, the C library's): within the 8 MiB the budget is kept to.
  int ThreadsBeside(size_t held, int asked) const;

  // What is left once `held` bytes are held and `threads` threads run.
  size_t Left(size_t held, int threads) const;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_MEMORY_H_

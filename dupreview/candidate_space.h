// The pairs a night compares: each new record's candidates among the old
// records, found through the candidate index, each pair once.
//
// The new records are held as Persons (person.h, a small value each) when
// they fit the memory budget's share for them (review_memory.h); else each is
// made again from the read-only mapping whenever it is wanted (slower, the same
// results), so that a million users within a small budget stay within it.
// The old records are made into Persons as they are read from the mapping,
// one block of them at a time on each thread, except where the old records
// are the new ones (within) and those are held already. So private memory
// grows with the new side, not with userid.dta, and never past the budget's
// share for it.
//
// The candidate rule: a pair is a candidate when the pairing keeps it and
// its two records share a key whose value the cap did not skip. The walk
// over the candidates and explain's account of one pair both follow it
// through Opens, MetThrough and the board's LeftOut.
//
// Building it reads both files once: the new records' Persons and keys, then
// every old record's keys for the count of old records that hold each value
// (the cap) and for the term frequencies of names and birthdays.
#ifndef BBS_DUPREVIEW_CANDIDATE_SPACE_H_
#define BBS_DUPREVIEW_CANDIDATE_SPACE_H_

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dupreview/blocking_keys.h"
#include "dupreview/candidate_index.h"
#include "dupreview/capped_value.h"
#include "dupreview/model.h"
#include "dupreview/person.h"
#include "dupreview/review_board.h"
#include "dupreview/review_memory.h"
#include "dupreview/work_pool.h"

namespace bbs {

// A key both records of a pair yield, as the candidate rule sees it.
struct SharedKey {
  BlockingKey key;
  long holders = 0;     // old records holding its value
  bool capped = false;  // the cap skipped its value
  bool opens = false;   // it makes the pair a candidate (Opens)
};

// Why a pair is a candidate or not.
struct CandidateReason {
  std::vector<SharedKey> shared;  // in the order of the new record's keys
  bool left_out = false;          // the pairing leaves the pair out
  bool candidate() const {
    if (left_out) return false;
    for (const SharedKey& key : shared) {
      if (key.opens) return true;
    }
    return false;
  }
};

class CandidateSpace {
 public:
  // Records are read in blocks of this many; the candidates are visited in
  // blocks of kCandidateBlock old records (within, where an old record has
  // hundreds of candidates, of kWithinBlock), so that a break or a kill
  // signal is acted on within a moment.
  static constexpr long kBlockRecords = 4096;
  static constexpr long kCandidateBlock = 4096;
  static constexpr long kWithinBlock = 256;
  // What one key takes while a part of the index is sorted: itself, its
  // copy in the part's one list, and the merge's room beside it.
  static constexpr size_t kPartEntryBytes = 3 * sizeof(CandidateIndex::Entry);

  // `memory` says whether the new records' Persons are held, and how much
  // the index may take (review_memory.h); a run whose index cannot fit is
  // refused here (Out of memory). Uses `threads`, or fewer when what the
  // space holds leaves room for fewer.
  CandidateSpace(const ReviewBoard& board, long block_cap, int threads,
                 const ReviewMemory& memory);

  const ReviewBoard& board() const { return board_; }
  int threads() const { return threads_; }
  // New record n as a Person: the one held, or one made from the mapping.
  Person fresh(long n) const {
    return held_ ? news_[size_t(n - 1)] : MadeNew(n);
  }
  // Whether the new records' Persons are held (they fit the budget's share).
  bool holds_new() const { return held_; }
  // The bytes the space holds (the Persons, the index, the term counts),
  // for the rest of the run to leave them.
  size_t held_bytes() const {
    return PersonsBytes() + index_.bytes() +
           TermCounts::HeldBytes(board_.old_records());
  }
  const TermCounts& terms() const { return terms_; }
  const CandidateIndex& index() const { return index_; }
  PairingSize size() const;

  // How many values the cap skipped, and the largest `most` of them
  // (most records first, then by kind and text).
  long capped_values() const { return capped_count_; }
  std::vector<CappedValue> LargestCapped(size_t most) const;

  // Gives back the index's memory once no more candidates are to be found
  // (explain and ForEachCandidate need it; the outputs do not).
  void ReleaseIndex();

  // The old record m as a Person (within: the one held).
  Person OldPerson(long m, SideRecord& scratch) const;

  // The candidate pairs the keys under the cap make, a pair counted once
  // for each key it shares: an upper bound, known before any is visited.
  double estimated_pairs() const { return estimated_pairs_; }

  // Whether a key value found in the index as `id` makes candidates: it
  // is there (some new record yields it) and under the cap.
  bool Opens(uint32_t id) const {
    return id != CandidateIndex::kNone && !index_.capped(id);
  }
  // The new records old record m meets through the value `id` (Opens):
  // those that yield it; within, only those after m, as the pairing keeps
  // no other.
  RecordList MetThrough(uint32_t id, long m) const {
    RecordList records = index_.Records(id);
    if (!within_) return records;
    auto from = std::upper_bound(records.begin(), records.end(), uint32_t(m));
    return records.From(size_t(from - records.begin()));
  }
  // The rule applied to the one pair (n, m), for explain.
  CandidateReason WhyCandidate(long n, long m) const;

  // Whether old record m is among those a sample of one old record in
  // `every` takes (the same records whatever the threads).
  static bool Sampled(long m, uint64_t every) {
    if (every <= 1) return true;
    uint64_t z = uint64_t(m) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ULL;
    return (z ^ (z >> 29)) % every == 0;
  }

  // Calls visit(worker, n, m, fresh, old) for every candidate pair, old
  // records in blocks over the threads; `every_pair` visits every pair of
  // the pairing instead (no keys); `sample_every` above 1 visits only the
  // pairs of the old records Sampled takes. `visit` must be safe on several
  // threads at once, keeping what it gathers by worker.
  template <typename Visit>
  void ForEachCandidate(const Visit& visit, bool every_pair = false,
                        uint64_t sample_every = 1) const;

 private:
  Person MadeNew(long n) const;
  // Building: the new side's Persons and the index of their keys, then
  // the old side's counts and terms, then the cap.
  using EntryList = std::vector<CandidateIndex::Entry>;
  using EntryLists = std::vector<EntryList>;
  void IndexNewRecords(const ReviewMemory& memory);
  // The first reading of the new records: their Persons (when held), and
  // their keys by block while there are no more than `most_entries` of
  // them. Returns how many keys they yield.
  size_t FirstPass(size_t most_entries, EntryLists& block_entries);
  // The index built from the keys in as many parts of the values as they
  // take at `most_entries` a part.
  void AddParts(size_t total, size_t most_entries, EntryLists& block_entries,
                const ReviewMemory& memory);
  // Refuses the run (Out of memory) when an index of `index_bytes`, with
  // `beside` bytes of keys next to it, cannot fit, after giving up the
  // held Persons for it; `estimated` when the bytes are the whole index's
  // reckoned from its first parts.
  void MakeRoom(size_t index_bytes, size_t beside, bool estimated,
                const ReviewMemory& memory);
  void DropPersons();
  size_t PersonsBytes() const { return news_.size() * sizeof(Person); }
  void CountOldRecords();
  void FitThreads(const ReviewMemory& memory);
  void CapValues(long block_cap);
  // The walk, for old record m: the new records it meets, each once, in
  // ascending order, into `found`.
  void FindCandidates(long m, const Person& old, const SideRecord& record,
                      std::vector<uint32_t>& found) const;

  const ReviewBoard& board_;
  int threads_;
  bool within_;
  bool held_;
  std::vector<Person> news_;  // empty unless held_
  CandidateIndex index_;
  TermCounts terms_;
  long capped_count_ = 0;
  double estimated_pairs_ = 0;
};

template <typename Visit>
void CandidateSpace::ForEachCandidate(const Visit& visit, bool every_pair,
                                      uint64_t sample_every) const {
  const long olds = board_.old_records();
  // Every pair: each old record meets every new one.
  const long size = every_pair ? 16 : within_ ? kWithinBlock : kCandidateBlock;
  const size_t blocks = size_t((olds + size - 1) / size);
  ForEachChunk(blocks, threads_, [&](size_t block, int worker) {
    SideRecord old_record;
    SideRecord new_record;
    std::vector<uint32_t> found;
    const long first = long(block) * size + 1;
    const long last = std::min(olds, first + size - 1);
    for (long m = first; m <= last; ++m) {
      if (!Sampled(m, sample_every)) continue;
      Person made;
      const Person* old = nullptr;
      if (within_ && held_) {
        old = &news_[size_t(m - 1)];
      } else {
        board_.ReadOld(m, old_record);
        made = PersonOf(old_record, m);
        old = &made;
      }
      found.clear();
      if (every_pair) {
        for (long n = within_ ? m + 1 : 1; n <= board_.new_records(); ++n) {
          found.push_back(uint32_t(n));
        }
      } else {
        if (within_ && held_) board_.ReadOld(m, old_record);
        FindCandidates(m, *old, old_record, found);
      }
      for (uint32_t n : found) {
        if (board_.pairing() == Pairing::kUsers) {
          board_.ReadNew(long(n), new_record);
          if (board_.LeftOut(long(n), new_record, m, old_record)) continue;
        }
        if (held_) {
          visit(worker, long(n), m, news_[n - 1], *old);
        } else {
          board_.ReadNew(long(n), new_record);
          visit(worker, long(n), m, PersonOf(new_record, long(n)), *old);
        }
      }
    }
  });
}

}  // namespace bbs

#endif  // BBS_DUPREVIEW_CANDIDATE_SPACE_H_

// The pairs a night keeps for its outputs: those above the threshold,
// within a share of the memory budget, and those whose verdict no longer
// holds.
//
// When more pairs are above the threshold than may be kept, the best are.
// Each thread cuts its own list back to its best `most` when it holds a
// quarter more, and the least score of those it keeps becomes a floor
// below which no thread keeps a pair: no pair of the best `most` of all is
// ever dropped, whatever the threads did when.
#ifndef BBS_DUPREVIEW_KEPT_PAIRS_H_
#define BBS_DUPREVIEW_KEPT_PAIRS_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "dupreview/model.h"
#include "dupreview/per_worker.h"

namespace bbs {

// A pair kept for the outputs.
struct KeptPair {
  int32_t score;  // tenths
  uint32_t new_record;
  uint32_t old_record;
  bool changed;  // its verdict no longer holds: the records changed

  // Best first: score, then new record, then old record.
  bool operator<(const KeptPair& other) const {
    if (score != other.score) return score > other.score;
    if (new_record != other.new_record) return new_record < other.new_record;
    return old_record < other.old_record;
  }
};

// What the keeping came to.
struct KeptList {
  uint64_t above = 0;  // undecided pairs at or above the threshold
  // Where more pairs are above the threshold than may be kept: the least
  // score (tenths) of those kept.
  std::optional<int32_t> listed_from;
  std::vector<KeptPair> pairs;  // above the threshold or changed, best first
};

class KeptPairs {
 public:
  // Keeps the best `most` of the pairs scoring `threshold_score` or more,
  // gathered by `workers` threads.
  KeptPairs(int32_t threshold_score, uint64_t most, size_t workers);

  // An undecided pair as thread `worker` scored it; `changed` when its
  // verdict no longer holds (kept whatever its score).
  void Offer(int worker, long n, long m, int32_t score, bool changed);

  // The pairs kept, best first; the threads' lists are given up.
  KeptList Finish();

 private:
  void Prune(std::vector<KeptPair>& mine);

  const int32_t threshold_score_;
  const uint64_t most_;
  std::vector<PerWorker<ScoreTally>> above_;
  std::vector<PerWorker<std::vector<KeptPair>>> kept_, changed_;
  std::atomic<int32_t> floor_;
  std::atomic<bool> pruned_{false};
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_KEPT_PAIRS_H_

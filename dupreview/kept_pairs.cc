/*
 * Gathers scored pairs in one list per worker and joins them into a single ordered list at the
 * end. Offer and Prune write to their worker's own slots and share only the atomic floor and
 * pruned mark, so no two threads may use one worker number at once. Finish reads the slots without
 * a lock and has to wait for the last Offer.
 */
#include "dupreview/kept_pairs.h"

#include <algorithm>

namespace bbs {

KeptPairs::KeptPairs(int32_t threshold_score, uint64_t most, size_t workers)
    : threshold_score_(threshold_score),
      most_(most),
      above_(workers),
      kept_(workers),
      changed_(workers),
      floor_(threshold_score) {}

void KeptPairs::Offer(int worker, long n, long m, int32_t score, bool changed) {
  if (changed) {
    changed_[size_t(worker)].value.push_back(
        {score, uint32_t(n), uint32_t(m), true});
    return;
  }
  if (score < threshold_score_) return;
  // Counted before the floor is tested, so that the total includes pairs dropped for want of room.
  above_[size_t(worker)].value.Add(score);
  // A stale floor is only lower, which keeps a pair too many but loses none.
  if (score < floor_.load(std::memory_order_relaxed)) return;
  std::vector<KeptPair>& mine = kept_[size_t(worker)].value;
  mine.push_back({score, uint32_t(n), uint32_t(m), false});
  if (mine.size() >= most_ + most_ / 4) Prune(mine);
}

void KeptPairs::Prune(std::vector<KeptPair>& mine) {
  std::nth_element(mine.begin(), mine.begin() + long(most_ - 1), mine.end());
  mine.resize(most_);
  pruned_ = true;
  int32_t least = std::min_element(mine.begin(), mine.end(),
                                   [](const KeptPair& a, const KeptPair& b) {
                                     return a.score < b.score;
                                   })
                      ->score;
  int32_t now = floor_.load();
  // A failed exchange reloads `now`, so the floor only rises: leasts of 30 and 40 leave 40 in
  // either order.
  while (least > now && !floor_.compare_exchange_weak(now, least)) {
  }
}

KeptList KeptPairs::Finish() {
  KeptList list;
  ScoreTally above_all;
  for (const auto& above : above_) above_all.Merge(above.value);
  list.above = above_all.pairs();
  size_t total = 0;
  for (const auto& pairs : kept_) total += pairs.value.size();
  list.pairs.reserve(total);
  for (auto& pairs : kept_) {
    list.pairs.insert(list.pairs.end(), pairs.value.begin(), pairs.value.end());
    std::vector<KeptPair>().swap(pairs.value);
  }
  std::sort(list.pairs.begin(), list.pairs.end());
  if (list.pairs.size() > most_) list.pairs.resize(most_);
  if (pruned_.load() || list.above > list.pairs.size()) {
    // Taken before the changed pairs join the list, since those may score lower.
    list.listed_from = list.pairs.back().score;
  }
  for (auto& pairs : changed_) {
    list.pairs.insert(list.pairs.end(), pairs.value.begin(), pairs.value.end());
    std::vector<KeptPair>().swap(pairs.value);
  }
  std::sort(list.pairs.begin(), list.pairs.end());
  return list;
}

}  // namespace bbs

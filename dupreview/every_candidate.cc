#include "dupreview/every_candidate.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "dupreview/per_worker.h"
#include "dupreview/review_csv.h"

namespace bbs {
namespace {

uint64_t PairKey(const KeptPair& pair) {
  return uint64_t(pair.new_record) << 32 | pair.old_record;
}

// The group of each kept pair that has one, by pair.
std::unordered_map<uint64_t, int> GroupOfKept(const ReviewNight& night) {
  std::unordered_map<uint64_t, int> group_of;
  const std::vector<KeptPair>& kept = night.scores.kept.pairs;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (int group = night.groups.GroupOfPair(i)) {
      group_of[PairKey(kept[i])] = group;
    }
  }
  return group_of;
}

// The undecided pairs scoring [low, high], best first.
std::vector<KeptPair> Batch(const CandidateSpace& space,
                            const VerdictsTonight& verdicts,
                            const Scorer& scorer, bool every_pair, int32_t low,
                            int32_t high) {
  std::vector<PerWorker<std::vector<KeptPair>>> found(size_t(space.threads()));
  ForEachScored(space, verdicts, scorer, every_pair, low, high,
                [&](int worker, const KeptPair& pair) {
                  found[size_t(worker)].value.push_back(pair);
                });
  std::vector<KeptPair> batch;
  for (auto& pairs : found) {
    batch.insert(batch.end(), pairs.value.begin(), pairs.value.end());
    std::vector<KeptPair>().swap(pairs.value);
  }
  std::sort(batch.begin(), batch.end());
  return batch;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> ScoreBatches(const ScoreTally& tally,
                                                      uint64_t most) {
  std::vector<std::pair<int32_t, int32_t>> batches;
  int32_t high = INT32_MAX;
  uint64_t held = 0;
  for (int32_t tenths = ScoreTally::kHighest; tenths > ScoreTally::kLowest;
       --tenths) {
    uint64_t here = tally.Between(tenths, tenths + 1);
    if (held > 0 && held + here > most) {
      batches.push_back({tenths + 1, high});
      high = tenths;
      held = 0;
    }
    held += here;
  }
  batches.push_back({INT32_MIN, high});
  return batches;
}

void ForEachScored(
    const CandidateSpace& space, const VerdictsTonight& verdicts,
    const Scorer& scorer, bool every_pair, int32_t low, int32_t high,
    const std::function<void(int worker, const KeptPair&)>& visit) {
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        Comparison comparison = Compare(fresh, old);
        PairScore score = scorer.Score(comparison, fresh, old);
        if (score.score < low || score.score > high) return;
        VerdictsTonight::State state = verdicts.Of(n, m);
        if (VerdictsTonight::Holds(state)) return;
        visit(worker, {score.score, uint32_t(n), uint32_t(m),
                       state == VerdictsTonight::State::kChanged});
      },
      every_pair);
}

void WriteEveryCandidate(ReplacedFile& csv, const CandidateSpace& space,
                         const VerdictsTonight& verdicts, const Scorer& scorer,
                         const ReviewNight& night, uint64_t most_pairs) {
  const std::unordered_map<uint64_t, int> group_of = GroupOfKept(night);
  uint64_t rank = 1;
  for (auto [low, high] : ScoreBatches(night.scores.tally, most_pairs)) {
    std::vector<KeptPair> batch =
        Batch(space, verdicts, scorer, night.every_pair, low, high);
    std::vector<int> group_of_pair(batch.size(), 0);
    for (size_t i = 0; i < batch.size(); ++i) {
      auto it = group_of.find(PairKey(batch[i]));
      if (it != group_of.end()) group_of_pair[i] = it->second;
    }
    WriteCsvRows(csv, space.board(), scorer, space.threads(), batch,
                 group_of_pair, rank, night.earlier);
    rank += batch.size();
  }
}

}  // namespace bbs

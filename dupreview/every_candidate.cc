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

// The undecided pairs of the batch, best first.
std::vector<KeptPair> Batch(const CandidateSpace& space,
                            const VerdictsTonight& verdicts,
                            const Scorer& scorer, bool every_pair,
                            const ScoreBatch& range) {
  std::vector<PerWorker<std::vector<KeptPair>>> found(size_t(space.threads()));
  ForEachScored(space, verdicts, scorer, every_pair, range,
                [&](int worker, const KeptPair& pair) {
                  found[size_t(worker)].value.push_back(pair);
                });
  size_t total = 0;
  for (const auto& pairs : found) total += pairs.value.size();
  std::vector<KeptPair> batch;
  batch.reserve(total);
  for (auto& pairs : found) {
    batch.insert(batch.end(), pairs.value.begin(), pairs.value.end());
    std::vector<KeptPair>().swap(pairs.value);
  }
  std::sort(batch.begin(), batch.end());
  return batch;
}

}  // namespace

std::vector<ScoreBatch> ScoreBatches(const ScoreTally& tally, uint64_t most,
                                     uint32_t news) {
  std::vector<ScoreBatch> batches;
  int32_t high = INT32_MAX;
  uint64_t held = 0;
  // One score's `pairs`, too many for one batch, in ranges of new records,
  // each meant for half a batch: the pairs are seldom spread evenly (a
  // record paired with the records before it has more of them the later
  // it comes), and no range should hold more than a batch.
  auto cut = [&](int32_t low, uint64_t pairs) {
    const uint64_t ranges = std::clamp<uint64_t>((2 * pairs + most - 1) / most,
                                                 1, std::max(news, 1u));
    for (uint64_t k = 0; k < ranges; ++k) {
      batches.push_back({low, high, uint32_t(news * k / ranges + 1),
                         uint32_t(news * (k + 1) / ranges)});
    }
  };
  // The lowest tenth holds every score below it too.
  for (int32_t tenths = ScoreTally::kHighest; tenths >= ScoreTally::kLowest;
       --tenths) {
    const int32_t low = tenths == ScoreTally::kLowest ? INT32_MIN : tenths;
    uint64_t here = tally.Between(tenths, tenths + 1);
    if (held > 0 && held + here > most) {
      batches.push_back({tenths + 1, high, 1, UINT32_MAX});
      high = tenths;
      held = 0;
    }
    if (here > most) {
      cut(low, here);
      high = tenths - 1;
      continue;
    }
    held += here;
  }
  // Every score is in some batch (a tally counted on a sample may miss
  // some scores that other pairs have), unless the lowest tenth was cut.
  if (batches.empty() || batches.back().low != INT32_MIN) {
    batches.push_back({INT32_MIN, high, 1, UINT32_MAX});
  }
  return batches;
}

void ForEachScored(
    const CandidateSpace& space, const VerdictsTonight& verdicts,
    const Scorer& scorer, bool every_pair, const ScoreBatch& batch,
    const std::function<void(int worker, const KeptPair&)>& visit) {
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        if (uint64_t(n) < batch.first_new || uint64_t(n) > batch.last_new) {
          return;
        }
        Comparison comparison = Compare(fresh, old);
        PairScore score = scorer.Score(comparison, fresh, old);
        if (score.score < batch.low || score.score > batch.high) return;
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
  for (const ScoreBatch& range :
       ScoreBatches(night.scores.tally, most_pairs,
                    uint32_t(space.board().new_records()))) {
    std::vector<KeptPair> batch =
        Batch(space, verdicts, scorer, night.every_pair, range);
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

#include "dupreview/score_pass.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dupreview/key_coverage.h"
#include "dupreview/per_worker.h"
#include "dupreview/score_bound.h"

namespace bbs {
namespace {

// What the threads gather as they score: each one's tally and count of
// pairs, and the pairs kept.
class Gathered {
 public:
  Gathered(const VerdictsTonight& verdicts, const Scorer& scorer,
           int32_t threshold_score, uint64_t most_kept, size_t workers)
      : verdicts_(verdicts),
        scorer_(scorer),
        tallies_(workers),
        visited_(workers),
        kept_(threshold_score, most_kept, workers) {}

  // A pair compared in full: scored, tallied, and kept unless decided.
  void Consider(int worker, long n, long m, const Comparison& comparison,
                const Person& fresh, const Person& old) {
    Visit(worker);
    int32_t score = scorer_.Score(comparison, fresh, old).score;
    Tally(worker, score);
    VerdictsTonight::State state = verdicts_.Of(n, m);
    if (VerdictsTonight::Holds(state)) return;
    Offer(worker, n, m, score, state);
  }

  void Visit(int worker) { ++visited_[size_t(worker)].value; }
  void Tally(int worker, int32_t score, uint64_t times = 1) {
    for (uint64_t k = 0; k < times; ++k) {
      tallies_[size_t(worker)].value.Add(score);
    }
  }
  void Offer(int worker, long n, long m, int32_t score,
             VerdictsTonight::State state) {
    kept_.Offer(worker, n, m, score, state == VerdictsTonight::State::kChanged);
  }

  // The threads' findings merged, in the order of the threads.
  void Finish(NightScores& scores) {
    for (size_t w = 0; w < tallies_.size(); ++w) {
      scores.tally.Merge(tallies_[w].value);
      scores.scored += visited_[w].value;
    }
    scores.candidates = scores.scored;
    scores.kept = kept_.Finish();
  }

 private:
  const VerdictsTonight& verdicts_;
  const Scorer& scorer_;
  std::vector<PerWorker<ScoreTally>> tallies_;
  std::vector<PerWorker<uint64_t>> visited_;
  KeptPairs kept_;
};

// Bounded: the sample of old records tallied (each score `every` times),
// the other candidates compared in full only when they may reach the
// threshold or their verdict no longer holds.
void ScoreBounded(const CandidateSpace& space, const VerdictsTonight& verdicts,
                  const Scorer& scorer, int32_t threshold_score, uint64_t every,
                  Gathered& gathered) {
  const ScoreBound bound(scorer);
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        gathered.Visit(worker);
        VerdictsTonight::State state = verdicts.Of(n, m);
        const bool decided = VerdictsTonight::Holds(state);
        const bool sampled = CandidateSpace::Sampled(m, every);
        Comparison comparison;
        if (!sampled) {
          if (decided) return;
          Compare(fresh, old, FieldSet::kCheap, comparison);
          if (state != VerdictsTonight::State::kChanged &&
              bound.Below(comparison, fresh, old, threshold_score)) {
            return;
          }
          Compare(fresh, old, FieldSet::kCostly, comparison);
        } else {
          comparison = Compare(fresh, old);
        }
        int32_t score = scorer.Score(comparison, fresh, old).score;
        if (sampled) gathered.Tally(worker, score, every);
        if (!decided) gathered.Offer(worker, n, m, score, state);
      });
}

// Recalled: the comparisons of the first pass, in pieces over the threads.
// The score looks at the old record only for the term frequency of a name
// or birthday that agrees exactly, where the new record holds the very
// same value: the new record stands in for it.
void ScoreRecalled(const CandidateSpace& space,
                   const ComparedCandidates& compared, Gathered& gathered) {
  constexpr size_t kPiece = 1 << 15;
  std::vector<std::pair<size_t, size_t>> pieces;
  for (size_t w = 0; w < compared.by_worker.size(); ++w) {
    for (size_t at = 0; at < compared.by_worker[w].value.size(); at += kPiece) {
      pieces.push_back({w, at});
    }
  }
  ForEachChunk(pieces.size(), space.threads(), [&](size_t piece, int worker) {
    const auto& pairs = compared.by_worker[pieces[piece].first].value;
    size_t end = std::min(pairs.size(), pieces[piece].second + kPiece);
    for (size_t i = pieces[piece].second; i < end; ++i) {
      const Person& fresh = space.fresh(pairs[i].new_record);
      gathered.Consider(worker, pairs[i].new_record, pairs[i].old_record,
                        pairs[i].comparison, fresh, fresh);
    }
  });
}

// Walked: every candidate (or every pair) compared and scored.
void ScoreWalked(const CandidateSpace& space, bool every_pair,
                 Gathered& gathered) {
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        gathered.Consider(worker, n, m, Compare(fresh, old), fresh, old);
      },
      every_pair);
}

// Which key families find the pairs above the threshold, each pair counted
// by its probability: the keys of both records looked up again, a piece of
// the pairs on each thread, then added in the order of the list, so that
// the sums are the same whatever the number of threads.
KeyCoverage CoverageOf(const CandidateSpace& space,
                       const std::vector<KeptPair>& kept,
                       int32_t threshold_score) {
  constexpr size_t kPiece = 256;
  std::vector<KindSet> opened(kept.size(), 0);
  ForEachChunk((kept.size() + kPiece - 1) / kPiece, space.threads(),
               [&](size_t piece, int) {
                 size_t end = std::min(kept.size(), (piece + 1) * kPiece);
                 for (size_t i = piece * kPiece; i < end; ++i) {
                   if (kept[i].score < threshold_score) continue;
                   CandidateReason why = space.WhyCandidate(
                       long(kept[i].new_record), long(kept[i].old_record));
                   for (const SharedKey& key : why.shared) {
                     if (key.opens) opened[i] |= KindBit(key.key.kind);
                   }
                 }
               });
  KeyCoverage coverage;
  for (size_t i = 0; i < kept.size(); ++i) {
    coverage.Add(opened[i], ProbabilityOfScore(kept[i].score));
  }
  return coverage;
}

}  // namespace

NightScores ScorePass(const CandidateSpace& space,
                      const VerdictsTonight& verdicts, const Scorer& scorer,
                      const ReviewSettings& settings,
                      const ComparedCandidates& compared) {
  NightScores scores;
  scores.threshold_score = ScoreAbove(settings.threshold);
  scores.tally_sample_every = settings.every_pair() ? 1 : SampleEvery(space);
  Gathered gathered(verdicts, scorer, scores.threshold_score,
                    settings.memory.kept_pairs, size_t(space.threads()));
  if (scores.tally_sample_every > 1) {
    ScoreBounded(space, verdicts, scorer, scores.threshold_score,
                 scores.tally_sample_every, gathered);
  } else if (compared.complete) {
    ScoreRecalled(space, compared, gathered);
  } else {
    ScoreWalked(space, settings.every_pair(), gathered);
  }
  gathered.Finish(scores);
  // With every pair scored, no true pair is left unseen.
  if (!settings.every_pair()) {
    scores.coverage =
        CoverageOf(space, scores.kept.pairs, scores.threshold_score);
  }
  return scores;
}

}  // namespace bbs

// One night's review of one pairing: the candidates counted into comparison
// patterns, the model learned from them (or taken from a file, or from the
// truth), every candidate scored, and the pairs above the threshold kept
// for the outputs, best first.
//
// The work runs in two passes over the candidates, both spread over the
// threads by blocks of old records: the first counts the comparison
// patterns the model is learned from, the second scores. Only counts and
// the pairs above the threshold are kept, so memory does not grow with the
// number of candidates. What each thread finds is merged in a fixed order,
// so the result is the same whatever the number of threads.
#ifndef BBS_DUPREVIEW_REVIEW_RUN_H_
#define BBS_DUPREVIEW_REVIEW_RUN_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dupreview/candidate_space.h"
#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/per_worker.h"
#include "dupreview/verdict_file.h"

namespace bbs {

// How the run learns and what it keeps.
struct ReviewSettings {
  double threshold = 0.5;
  // Scores with this model and learns nothing.
  std::optional<ModelParameters> model;
  // The true pairs (new record, old record): m counted from them, and every
  // pair of the pairing scored, not only the candidates.
  std::optional<std::vector<std::pair<long, long>>> truth;
};

// The verdicts of dupreview.dec on tonight's pairs of one pairing.
class VerdictsTonight {
 public:
  enum class State { kNone, kSame, kDifferent, kChanged };

  // Each verdict of `pairing` whose records exist tonight: holding when its
  // fingerprint is that of tonight's records, else changed.
  VerdictsTonight(const VerdictBook& book, const CandidateSpace& space);

  State Of(long n, long m) const {
    if (states_.empty()) return State::kNone;
    auto it = states_.find(Key(n, m));
    return it == states_.end() ? State::kNone : it->second;
  }
  long holding() const { return holding_; }
  long changed() const { return changed_; }
  // The pairs of the holding verdicts, by verdict.
  const std::vector<std::pair<long, long>>& same() const { return same_; }
  const std::vector<std::pair<long, long>>& different() const {
    return different_;
  }

 private:
  static uint64_t Key(long n, long m) {
    return uint64_t(n) << 32 | uint64_t(m);
  }
  std::unordered_map<uint64_t, State> states_;
  std::vector<std::pair<long, long>> same_, different_;
  long holding_ = 0, changed_ = 0;
};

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

struct ReviewResult {
  uint64_t candidates = 0;  // candidate pairs (decided ones included)
  uint64_t scored = 0;      // pairs scored: candidates, or every pair
  long decided = 0;         // verdicts that hold: left out of the review
  long changed = 0;         // verdicts whose records changed
  ModelParameters model;
  int32_t threshold_score = 0;  // the least score in tenths above it
  ScoreTally tally;             // every pair scored
  // Above 1: `tally` was counted on the old records of a sample of one in
  // this many, each score counted this many times.
  uint64_t tally_sample_every = 1;
  uint64_t above = 0;  // undecided pairs at or above the threshold
  // Where more pairs are above the threshold than memory allows to keep:
  // the least score (tenths) of those kept.
  std::optional<int32_t> listed_from;
  std::vector<KeptPair> kept;  // above the threshold or changed, best first
};

// A candidate as the first pass compared it.
struct ComparedPair {
  uint32_t new_record;
  uint32_t old_record;
  Comparison comparison;
};

// Every candidate's comparison, by the thread that made it, when they all
// fit the share of the memory budget set aside for them (`complete`).
struct ComparedCandidates {
  std::vector<PerWorker<std::vector<ComparedPair>>> by_worker;
  bool complete = false;
};

// The model learned from tonight's candidates, verdicts and random pairs;
// the candidates' comparisons are kept in `compared` when it is given.
ModelParameters LearnTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             ComparedCandidates* compared = nullptr);

// Learns (or takes) the model, scores, keeps.
ReviewResult RunReview(const CandidateSpace& space,
                       const VerdictsTonight& verdicts,
                       const ReviewSettings& settings);

// Calls visit(pair) for every scored pair whose score lies in [low, high]
// tenths (none of those decided), for streaming every candidate; the order
// of the calls is not fixed.
void ForEachScored(
    const CandidateSpace& space, const VerdictsTonight& verdicts,
    const Scorer& scorer, bool every_pair, int32_t low, int32_t high,
    const std::function<void(int worker, const KeptPair&)>& visit);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_RUN_H_

// The night's first pass: the model a review scores with, learned from
// tonight's candidates (their comparison patterns), the reviewer's
// verdicts and random pairs of the pairing; or counted from the true pairs
// (--truth); or given (--model).
//
// Above some 24 million candidates the patterns are counted on a sample of
// the old records, each counted as often as the sample is rarer: their
// shares hardly move, and the first pass no longer costs as much as the
// scoring. While they fit their share of the memory budget, the
// candidates' comparisons are kept for the second pass, which then need
// not compare them again.
#ifndef BBS_DUPREVIEW_LEARN_PASS_H_
#define BBS_DUPREVIEW_LEARN_PASS_H_

#include <cstdint>
#include <vector>

#include "dupreview/candidate_space.h"
#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/per_worker.h"
#include "dupreview/review_settings.h"
#include "dupreview/verdicts_tonight.h"

namespace bbs {

// 1 when the model learns from every candidate, else the n of the sample
// of one old record in n it learns from (CandidateSpace::Sampled).
uint64_t SampleEvery(const CandidateSpace& space);

// A candidate as the first pass compared it.
struct ComparedPair {
  uint32_t new_record;
  uint32_t old_record;
  Comparison comparison;
};

// Every candidate's comparison, by the thread that made it, when they all
// fit in `room` pairs (`complete`).
struct ComparedCandidates {
  explicit ComparedCandidates(uint64_t room) : room(room) {}
  uint64_t room;
  std::vector<PerWorker<std::vector<ComparedPair>>> by_worker;
  bool complete = false;
};

// The model learned from tonight's candidates, verdicts and random pairs;
// the candidates' comparisons are kept in `compared` when it is given.
ModelParameters LearnTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             ComparedCandidates* compared = nullptr);

// The model the night scores with, as `settings` choose it; a true pair
// that is no pair of the pairing is refused. `compared` as above, when
// the model is learned.
ModelParameters ModelTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             const ReviewSettings& settings,
                             ComparedCandidates& compared);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_LEARN_PASS_H_

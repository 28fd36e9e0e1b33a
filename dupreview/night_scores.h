// What the night's second pass (score_pass.h) found: the count of pairs
// scored, their tally, the pairs kept for the outputs and the keys that
// found those.
#ifndef BBS_DUPREVIEW_NIGHT_SCORES_H_
#define BBS_DUPREVIEW_NIGHT_SCORES_H_

#include <cstdint>

#include "dupreview/kept_pairs.h"
#include "dupreview/key_coverage.h"
#include "dupreview/model.h"

namespace bbs {

struct NightScores {
  uint64_t candidates = 0;      // candidate pairs (decided ones included)
  uint64_t scored = 0;          // pairs scored: candidates, or every pair
  int32_t threshold_score = 0;  // the least score in tenths above it
  ScoreTally tally;             // every pair scored
  // Above 1: `tally` was counted on the old records of a sample of one in
  // this many, each score counted this many times.
  uint64_t tally_sample_every = 1;
  KeptList kept;
  // The key families that found the pairs above the threshold, for the
  // true pairs no key finds (none counted when every pair is scored).
  KeyCoverage coverage;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_NIGHT_SCORES_H_

// What the night's second pass (score_pass.h) found: the count of pairs
// scored, their tally and the pairs kept for the outputs.
#ifndef BBS_DUPREVIEW_NIGHT_SCORES_H_
#define BBS_DUPREVIEW_NIGHT_SCORES_H_

#include <cstdint>

#include "dupreview/kept_pairs.h"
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
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_NIGHT_SCORES_H_

// dupreview explain NEW OLD: why a pair was or was not a candidate and why
// it scores what it scores, for any pair of the pairing.
//
//   the keys the two records share, each with how many old records hold
//   its value (and whether the cap skipped it); the key kinds one record
//   yields none of (a blank or junk field); whether the pair is a
//   candidate; its verdict, if any; then each field's level and weight in
//   plain words, the prior and the score.
#ifndef BBS_DUPREVIEW_EXPLAIN_PAIR_H_
#define BBS_DUPREVIEW_EXPLAIN_PAIR_H_

#include <string>
#include <vector>

#include "dupreview/candidate_space.h"
#include "dupreview/model.h"
#include "dupreview/verdicts_tonight.h"

namespace bbs {

// The lines, without line ends, each within 80 columns.
std::vector<std::string> ExplainPair(const CandidateSpace& space,
                                     const Scorer& scorer,
                                     const VerdictsTonight& verdicts,
                                     long block_cap, long n, long m);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_EXPLAIN_PAIR_H_

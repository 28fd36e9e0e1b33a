// The night's second pass: every candidate scored, the scores tallied for
// the head's estimates and histogram, the pairs above the threshold kept
// (kept_pairs.h), and the key families that found those (key_coverage.h).
// Of three ways, the first that applies:
//
//   bounded    too many candidates to compare each in full: the tally
//              comes from the sample of old records the first pass
//              learned from, and any other candidate is compared in full
//              only when its cheap fields leave it a chance of the
//              threshold;
//   recalled   the first pass kept every candidate's comparison: each is
//              scored without being compared again;
//   walked     the candidates (or with --truth every pair) compared and
//              scored afresh.
//
// What each thread finds is merged in a fixed order, so the result is the
// same whatever the number of threads.
#ifndef BBS_DUPREVIEW_SCORE_PASS_H_
#define BBS_DUPREVIEW_SCORE_PASS_H_

#include "dupreview/candidate_space.h"
#include "dupreview/kept_pairs.h"
#include "dupreview/learn_pass.h"
#include "dupreview/model.h"
#include "dupreview/night_scores.h"
#include "dupreview/review_settings.h"
#include "dupreview/verdicts_tonight.h"

namespace bbs {

NightScores ScorePass(const CandidateSpace& space,
                      const VerdictsTonight& verdicts, const Scorer& scorer,
                      const ReviewSettings& settings,
                      const ComparedCandidates& compared);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_SCORE_PASS_H_

// dupreview.txt: the head (what was read, paired, skipped and learned, the
// estimates at the threshold and a histogram of the scores), then the
// pairs above the threshold grouped by new record, best first, each in
// plain words, then the groups whose verdicts disagree.
#ifndef BBS_DUPREVIEW_REVIEW_TEXT_H_
#define BBS_DUPREVIEW_REVIEW_TEXT_H_

#include <vector>

#include "common/replaced_file.h"
#include "dupreview/model.h"
#include "dupreview/review_board.h"
#include "dupreview/review_facts.h"
#include "dupreview/review_groups.h"
#include "dupreview/review_run.h"

namespace bbs {

// The report of the night's `facts` and its `kept` pairs (best first),
// each read through its pair view.
void WriteReviewText(ReplacedFile& out, const ReviewFacts& facts,
                     const ReviewBoard& board, const Scorer& scorer,
                     const std::vector<KeptPair>& kept,
                     const ReviewGroups& groups);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_TEXT_H_

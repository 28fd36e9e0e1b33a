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
#include "dupreview/review_night.h"

namespace bbs {

// The report of the `night` and its kept pairs (best first), each read
// through its pair view.
void WriteReviewText(ReplacedFile& out, const ReviewNight& night,
                     const ReviewBoard& board, const Scorer& scorer);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_TEXT_H_

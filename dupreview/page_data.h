// The data of dupreview.html (review_page.h) as JSON: the run's keys, the
// head's facts, the skipped values, the histogram, the field names and
// their labels, and the best pairs, each with both records' fields, its
// levels, the waterfall of its weights (each step with its reason), its
// result as odds (both indexes into `reasons`, where the words are listed
// each once) and the start of its dupreview.dec line. The page reads nothing
// else; tests/browser/fixture.json is an example the page is tested on, and
// page_data_test holds the two to the same keys.
#ifndef BBS_DUPREVIEW_PAGE_DATA_H_
#define BBS_DUPREVIEW_PAGE_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dupreview/model.h"
#include "dupreview/review_board.h"
#include "dupreview/review_night.h"

namespace bbs {

// The JSON of the `night`, with at most `most_pairs` of its kept pairs
// (best first), each read through its pair view.
std::string PageData(const ReviewNight& night, const ReviewBoard& board,
                     const Scorer& scorer, long most_pairs);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PAGE_DATA_H_

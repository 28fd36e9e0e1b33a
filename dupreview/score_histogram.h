// The histogram of a night's scores that the text report draws and the
// page charts: bins two points wide, from the lowest to the highest that
// holds a score.
#ifndef BBS_DUPREVIEW_SCORE_HISTOGRAM_H_
#define BBS_DUPREVIEW_SCORE_HISTOGRAM_H_

#include <cstdint>
#include <vector>

#include "dupreview/model.h"

namespace bbs {

struct HistogramBin {
  int32_t from, to;  // tenths, [from, to)
  uint64_t count;
};

// Empty when the tally holds no score; the last bin of the tally's range
// takes its highest scores too.
std::vector<HistogramBin> Histogram(const ScoreTally& tally);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_SCORE_HISTOGRAM_H_

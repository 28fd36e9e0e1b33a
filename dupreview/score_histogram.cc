/*
 * Cuts the tally's range into bins of 20 tenths and trims the empty ones at both ends; empty bins
 * between filled ones stay.
 */
#include "dupreview/score_histogram.h"

namespace bbs {

std::vector<HistogramBin> Histogram(const ScoreTally& tally) {
  std::vector<HistogramBin> bins;
  for (int32_t from = ScoreTally::kLowest; from < ScoreTally::kHighest;
       from += 20) {
    int32_t to = from + 20;
    // The last bin takes the highest scores too.
    uint64_t count = tally.Between(
        from, to >= ScoreTally::kHighest ? ScoreTally::kHighest + 1 : to);
    bins.push_back({from, to, count});
  }
  // The kept bins are [first, last); with every count zero the two meet and the result is empty.
  size_t first = 0, last = bins.size();
  while (first < last && bins[first].count == 0) ++first;
  while (last > first && bins[last - 1].count == 0) --last;
  return std::vector<HistogramBin>(bins.begin() + long(first),
                                   bins.begin() + long(last));
}

}  // namespace bbs

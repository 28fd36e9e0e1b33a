/*
 * Condenses what the stages of a review made into the few values the outputs print, and counts the
 * new records that have a pair at the threshold or above.
 */
#include "dupreview/review_night.h"

#include <algorithm>
#include <cstdint>

#include "dupreview/candidate_space.h"

namespace bbs {

BoardSummary BoardSummary::Of(const ReviewBoard& board) {
  return {board.pairing(), std::string(board.new_file()),
          std::string(board.old_file()), board.new_records(),
          board.old_records()};
}

BlockingSummary BlockingSummary::Of(const CandidateSpace& space, long block_cap,
                                    size_t most) {
  return {block_cap, space.capped_values(), space.LargestCapped(most)};
}

long ReviewNight::NewWithPair() const {
  std::vector<uint32_t> with_pair;
  for (const KeptPair& pair : scores.kept.pairs) {
    if (pair.score >= scores.threshold_score) {
      with_pair.push_back(pair.new_record);
    }
  }
  // Sorting brings equal numbers together so that unique keeps one of each: 5, 3, 5 counts as 2.
  std::sort(with_pair.begin(), with_pair.end());
  return long(std::unique(with_pair.begin(), with_pair.end()) -
              with_pair.begin());
}

}  // namespace bbs

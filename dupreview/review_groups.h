// Records of userid.dta that are one person several times over: the pairs
// above the threshold, and the pairs a reviewer decided are the same,
// joined into groups (union-find). A group in which a reviewer said two of
// its records are different people contradicts itself (A = B and B = C,
// but A is not C) and is flagged for another look.
#ifndef BBS_DUPREVIEW_REVIEW_GROUPS_H_
#define BBS_DUPREVIEW_REVIEW_GROUPS_H_

#include <utility>
#include <vector>

#include "dupreview/kept_pairs.h"
#include "dupreview/verdicts_tonight.h"

namespace bbs {

struct ReviewGroup {
  int number = 0;             // from 1, in the order of the best pairs
  std::vector<long> records;  // ascending
  // The "different" verdicts between two of its records.
  std::vector<std::pair<long, long>> contradictions;
};

struct ReviewGroups {
  std::vector<int> of_pair;  // each kept pair's group number (0: none)
  std::vector<ReviewGroup> groups;

  int GroupOfPair(size_t kept_index) const {
    return kept_index < of_pair.size() ? of_pair[kept_index] : 0;
  }
  // The group holding record `r`, or 0.
  int GroupOfRecord(long record) const;
  long contradictory() const;
};

// The groups of the kept pairs at or above `threshold_score`.
ReviewGroups GroupPairs(const std::vector<KeptPair>& kept,
                        const VerdictsTonight& verdicts,
                        int32_t threshold_score);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_GROUPS_H_

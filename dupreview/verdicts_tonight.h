// The verdicts of dupreview.dec on tonight's pairs of one pairing: which
// still hold (the records are as the reviewer saw them), and which no
// longer do (a record changed since, so the pair is back in the review).
#ifndef BBS_DUPREVIEW_VERDICTS_TONIGHT_H_
#define BBS_DUPREVIEW_VERDICTS_TONIGHT_H_

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dupreview/review_board.h"
#include "dupreview/verdict_file.h"

namespace bbs {

class VerdictsTonight {
 public:
  enum class State { kNone, kSame, kDifferent, kChanged };

  // Each verdict of the board's pairing whose records exist tonight:
  // holding when its fingerprint is that of tonight's records, else
  // changed.
  VerdictsTonight(const VerdictBook& book, const ReviewBoard& board);

  State Of(long n, long m) const {
    if (states_.empty()) return State::kNone;
    auto it = states_.find(Key(n, m));
    return it == states_.end() ? State::kNone : it->second;
  }
  // Whether a verdict on the pair holds: the pair is out of the review.
  static bool Holds(State state) {
    return state == State::kSame || state == State::kDifferent;
  }
  bool Decided(long n, long m) const { return Holds(Of(n, m)); }

  long holding() const { return holding_; }
  long changed() const { return changed_; }
  // The pairs of the holding verdicts, by verdict.
  const std::vector<std::pair<long, long>>& same() const { return same_; }
  const std::vector<std::pair<long, long>>& different() const {
    return different_;
  }

 private:
  static uint64_t Key(long n, long m) {
    return uint64_t(n) << 32 | uint64_t(m);
  }
  std::unordered_map<uint64_t, State> states_;
  std::vector<std::pair<long, long>> same_, different_;
  long holding_ = 0, changed_ = 0;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_VERDICTS_TONIGHT_H_

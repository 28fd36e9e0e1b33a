// The verdicts of dupreview.dec on tonight's pairs of one pairing: which
// still hold (the records are as the reviewer saw them), and which no
// longer do (a record changed since, so the pair is back in the review,
// shown with its earlier verdict and the fields that changed).
//
// A verdict names its records by number, but a new batch (another
// bbssup.txt) puts other people at those numbers and may put the same
// person at another. So a record is recognised by what survives a new
// batch: at its number when the record there has its user ID (the same
// registration, perhaps edited), else at the first other number whose
// record has its user ID and every compared field as they were (a verdict
// of the older layout, without the fields' prints: whose pair has the
// verdict's fingerprint). A verdict whose records are not both recognised
// is not tonight's: it is neither counted nor shown. Where two verdicts
// come to one pair tonight, the one made on these record numbers wins, else
// the later.
#ifndef BBS_DUPREVIEW_VERDICTS_TONIGHT_H_
#define BBS_DUPREVIEW_VERDICTS_TONIGHT_H_

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "dupreview/earlier_verdict.h"
#include "dupreview/review_board.h"
#include "dupreview/verdict_file.h"

namespace bbs {

struct FoundVerdict;  // a verdict's pair found tonight

class VerdictsTonight {
 public:
  enum class State { kNone, kSame, kDifferent, kChanged };

  // `lines_again` gives the whole lines of the verdicts that do not hold
  // where they were given.
  VerdictsTonight(const HeldVerdicts& verdicts, const ReviewBoard& board,
                  const VerdictLinesAgain& lines_again);

  State Of(long n, long m) const {
    if (states_.empty()) return State::kNone;
    const uint64_t key = Key(n, m);
    auto it = std::lower_bound(
        states_.begin(), states_.end(), key,
        [](const KeyState& a, uint64_t b) { return a.key < b; });
    return it == states_.end() || it->key != key ? State::kNone : it->state;
  }
  // Whether a verdict on the pair holds: the pair is out of the review.
  static bool Holds(State state) {
    return state == State::kSame || state == State::kDifferent;
  }
  bool Decided(long n, long m) const { return Holds(Of(n, m)); }

  long holding() const { return holding_; }
  long changed() const { return long(earlier_.size()); }
  // The pairs of the holding verdicts, by verdict.
  const std::vector<std::pair<long, long>>& same() const { return same_; }
  const std::vector<std::pair<long, long>>& different() const {
    return different_;
  }
  // The verdicts whose records changed, at tonight's record numbers.
  const EarlierVerdicts& earlier() const { return earlier_; }

 private:
  // One verdict a pair, in key order (verdicts_tonight.cc).
  void Collect(std::vector<FoundVerdict> found);

  static uint64_t Key(long n, long m) {
    return uint64_t(n) << 32 | uint64_t(m);
  }
  // By key, ascending: 16 bytes a verdict.
  struct KeyState {
    uint64_t key;
    State state;
  };
  std::vector<KeyState> states_;
  std::vector<std::pair<long, long>> same_, different_;
  EarlierVerdicts earlier_;
  long holding_ = 0;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_VERDICTS_TONIGHT_H_

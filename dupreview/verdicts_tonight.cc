#include "dupreview/verdicts_tonight.h"

#include "dupreview/candidate_space.h"

namespace bbs {

VerdictsTonight::VerdictsTonight(const VerdictBook& book,
                                 const ReviewBoard& board) {
  SideRecord fresh, old;
  for (const auto& [key, line] : book) {
    if (key.pairing != board.pairing()) continue;
    long n = long(key.new_record), m = long(key.old_record);
    if (!PairExists(board, n, m)) continue;
    board.ReadNew(n, fresh);
    board.ReadOld(m, old);
    if (Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old)) != line.fingerprint) {
      states_[Key(n, m)] = State::kChanged;
      ++changed_;
      continue;
    }
    ++holding_;
    if (line.verdict == Verdict::kSame) {
      states_[Key(n, m)] = State::kSame;
      same_.push_back({n, m});
    } else {
      states_[Key(n, m)] = State::kDifferent;
      different_.push_back({n, m});
    }
  }
}

}  // namespace bbs

#include "dupreview/verdicts_tonight.h"

#include <algorithm>

#include "dupreview/candidate_space.h"

namespace bbs {

VerdictsTonight::VerdictsTonight(const HeldVerdicts& verdicts,
                                 const ReviewBoard& board) {
  SideRecord fresh, old;
  for (const HeldVerdict& line : verdicts) {
    const VerdictKey& key = line.key;
    if (key.pairing != board.pairing()) continue;
    long n = long(key.new_record), m = long(key.old_record);
    if (!PairExists(board, n, m)) continue;
    board.ReadNew(n, fresh);
    board.ReadOld(m, old);
    if (Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old)) != line.fingerprint) {
      states_.push_back({Key(n, m), State::kChanged});
      ++changed_;
      continue;
    }
    ++holding_;
    if (line.verdict == Verdict::kSame) {
      states_.push_back({Key(n, m), State::kSame});
      same_.push_back({n, m});
    } else {
      states_.push_back({Key(n, m), State::kDifferent});
      different_.push_back({n, m});
    }
  }
  std::sort(states_.begin(), states_.end(),
            [](const KeyState& a, const KeyState& b) { return a.key < b.key; });
  states_.shrink_to_fit();
}

}  // namespace bbs

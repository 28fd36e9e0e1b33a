/*
 * Fills a pair's view in a fixed order, each step using the one before: records, raw fields,
 * persons, comparison, score.
 */
#include "dupreview/pair_view.h"

namespace bbs {

PairView::PairView(const ReviewBoard& board, const Scorer* scorer, long n,
                   long m)
    : new_record(n), old_record(m) {
  board.ReadNew(n, fresh);
  board.ReadOld(m, old);
  fresh_raw = RawFieldsOf(fresh);
  old_raw = RawFieldsOf(old);
  fresh_person = PersonOf(fresh, n);
  old_person = PersonOf(old, m);
  comparison = Compare(fresh_person, old_person);
  if (scorer != nullptr) {
    score = scorer->Score(comparison, fresh_person, old_person);
  }
}

VerdictLevels PairView::levels() const {
  VerdictLevels levels;
  for (Field field : kFields) {
    // The slot is the field's own enum value, not its place in kFields.
    levels[size_t(field)] = std::string(LevelName(comparison[field]));
  }
  return levels;
}

}  // namespace bbs

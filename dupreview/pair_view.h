// One pair of a pairing as everything that shows a pair sees it: both
// records as the board holds them, their compared fields' bytes, the two
// Persons, the comparison and the score. The text report, the CSV, the
// page, explain and decide all read a pair through this one view, so they
// cannot disagree on it.
#ifndef BBS_DUPREVIEW_PAIR_VIEW_H_
#define BBS_DUPREVIEW_PAIR_VIEW_H_

#include <cstdint>

#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/person.h"
#include "dupreview/review_board.h"
#include "dupreview/verdict_file.h"

namespace bbs {

struct PairView {
  // New record n and old record m of the board's pairing (numbers within
  // the board), compared, and scored by `scorer` when one is given (decide
  // records the levels alone; without a scorer `score` stays zero).
  PairView(const ReviewBoard& board, const Scorer* scorer, long n, long m);
  // The raw fields point into the records: a view stays where it is made.
  PairView(const PairView&) = delete;
  PairView& operator=(const PairView&) = delete;

  // The fingerprint of both records' fields (what a verdict holds to see
  // whether they changed since) and the levels as a verdict names them.
  uint64_t fingerprint() const { return Fingerprint(fresh_raw, old_raw); }
  PairPrints prints() const { return PairPrintsOf(fresh_raw, old_raw); }
  VerdictLevels levels() const;

  long new_record, old_record;
  SideRecord fresh, old;
  RawFields fresh_raw, old_raw;  // views into `fresh` and `old`
  Person fresh_person, old_person;
  Comparison comparison;
  PairScore score;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PAIR_VIEW_H_

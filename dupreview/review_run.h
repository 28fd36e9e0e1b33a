// The comparison in two steps that the bounded scoring takes
// (score_pass.h).
#ifndef BBS_DUPREVIEW_REVIEW_RUN_H_
#define BBS_DUPREVIEW_REVIEW_RUN_H_

#include "dupreview/compare.h"
#include "dupreview/person.h"

namespace bbs {

// Compare() in two steps: the fields that are cheap to compare (name and
// street left blank), then the name and the street.
Comparison CheapLevels(const Person& fresh, const Person& old);
void AddCostlyLevels(const Person& fresh, const Person& old, Comparison& c);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_RUN_H_

// The comparison in two steps that the bounded scoring takes
// (score_pass.h), and the reader of the true pairs (--truth).
#ifndef BBS_DUPREVIEW_REVIEW_RUN_H_
#define BBS_DUPREVIEW_REVIEW_RUN_H_

#include <string>
#include <utility>
#include <vector>

#include "dupreview/compare.h"
#include "dupreview/person.h"

namespace bbs {

// Compare() in two steps: the fields that are cheap to compare (name and
// street left blank), then the name and the street.
Comparison CheapLevels(const Person& fresh, const Person& old);
void AddCostlyLevels(const Person& fresh, const Person& old, Comparison& c);

// The true pairs of `path`: a CSV of new_record,old_record lines (a header
// line of those names first, if any).
std::vector<std::pair<long, long>> ReadTruthFile(const std::string& path);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_RUN_H_

// dupreview.dec read again line by line and written again with a few
// verdicts changed, for decide: the file is never held whole, so a book of
// hundreds of thousands of verdicts is changed within the memory budget.
//
// What is held is the file's keys as a review holds them (ReadHeldVerdicts,
// 40 bytes a verdict, read and checked first) and one line at a time. A
// file in key order, as decide writes it, is read once more; a file put
// out of order by hand is read once for each window of its lines in key
// order, each window as many lines as a quarter of the budget holds. Each
// line read again must be the verdict the first reading found there: one
// that is not (the file changed meanwhile, though the review lock keeps
// out every other decide) stops the rewrite before it replaces the file.
#ifndef BBS_DUPREVIEW_VERDICT_STREAM_H_
#define BBS_DUPREVIEW_VERDICT_STREAM_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "dupreview/verdict_file.h"

namespace bbs {

// For each key changed, the line it is to hold, or none: removed.
using VerdictChanges = std::map<VerdictKey, std::optional<VerdictLine>>;

// Whether `held` (in key order) has a verdict on `key`.
bool HoldsKey(const HeldVerdicts& held, const VerdictKey& key);

// The whole lines of `path` (read as `held`) whose keys `wanted` has
// (their values are ignored), as a book of those lines alone.
VerdictBook VerdictLinesOf(const HeldVerdicts& held, const VerdictBook& wanted,
                           const std::string& path = kVerdictFileName);

// `path` (read as `held`) written again through a ReplacedFile, every line
// in key order with `changes` applied, and committed. `window_bytes` bounds
// what a file out of key order holds of its lines at once.
void RewriteVerdicts(const HeldVerdicts& held, const VerdictChanges& changes,
                     size_t window_bytes,
                     const std::string& path = kVerdictFileName);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_VERDICT_STREAM_H_

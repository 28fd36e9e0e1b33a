// --all: every undecided candidate into dupreview.csv, best first, with
// the group of each pair the night kept. The candidates are scored again
// in batches of scores that each fit what the memory budget leaves
// (review_memory.h): each batch is one more pass over the candidates, so
// the memory held never grows with their number.
#ifndef BBS_DUPREVIEW_EVERY_CANDIDATE_H_
#define BBS_DUPREVIEW_EVERY_CANDIDATE_H_

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "common/replaced_file.h"
#include "dupreview/candidate_space.h"
#include "dupreview/kept_pairs.h"
#include "dupreview/model.h"
#include "dupreview/review_night.h"
#include "dupreview/verdicts_tonight.h"

namespace bbs {

// The pairs of one batch: those scoring [low, high] tenths whose new
// record is one of [first_new, last_new]. Pairs of one score are listed
// by new record, so a score that alone holds too many pairs for a batch
// is cut into ranges of new records.
struct ScoreBatch {
  int32_t low, high;
  uint32_t first_new, last_new;
  bool operator==(const ScoreBatch&) const = default;
};

// Batches in the order of the list, best first, each holding at most
// `most` of the scores tallied (a score alone cut over `news` new records
// in equal ranges, each holding about half of `most`).
std::vector<ScoreBatch> ScoreBatches(const ScoreTally& tally, uint64_t most,
                                     uint32_t news);

// Calls visit(worker, pair) for every scored pair of `batch` (none of
// those decided); the order of the calls is not fixed.
void ForEachScored(
    const CandidateSpace& space, const VerdictsTonight& verdicts,
    const Scorer& scorer, bool every_pair, const ScoreBatch& batch,
    const std::function<void(int worker, const KeptPair&)>& visit);

// The rows of dupreview.csv after its header, in batches of at most
// `most_pairs` pairs.
void WriteEveryCandidate(ReplacedFile& csv, const CandidateSpace& space,
                         const VerdictsTonight& verdicts, const Scorer& scorer,
                         const ReviewNight& night, uint64_t most_pairs);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_EVERY_CANDIDATE_H_

// What a review run writes: dupreview.txt (the head and the pairs above the
// threshold in plain words), dupreview.csv (one row a pair, best first) and
// the data of dupreview.html (review_page.h). Each is made from the same
// ReviewNight and the same ranked pairs, so the three agree row for row.
#ifndef BBS_DUPREVIEW_REVIEW_OUTPUTS_H_
#define BBS_DUPREVIEW_REVIEW_OUTPUTS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dupreview/candidate_space.h"
#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/replaced_file.h"
#include "dupreview/review_groups.h"
#include "dupreview/review_night.h"

namespace bbs {

// One pair as the outputs show it: both records, their comparison and score.
struct PairDetail {
  long new_record = 0, old_record = 0;
  SideRecord fresh, old;
  RawFields fresh_raw, old_raw;  // views into `fresh` and `old`
  Comparison comparison;
  PairScore score;
};
std::unique_ptr<PairDetail> DetailOf(const CandidateSpace& space,
                                     const Scorer& scorer, long n, long m);

// The histogram's bins: two points wide, from the lowest to the highest
// that holds a score.
struct HistogramBin {
  int32_t from, to;  // tenths, [from, to)
  uint64_t count;
};
std::vector<HistogramBin> Histogram(const ScoreTally& tally);

// A probability as the outputs print it: four decimals, six where four
// would show 1.0000 or 0.0000.
std::string ProbabilityText(double probability);

// dupreview.txt.
void WriteReviewText(ReplacedFile& out, const ReviewNight& night,
                     const CandidateSpace& space, const Scorer& scorer);

// dupreview.csv: the header, then each pair with its rank from `first_rank`.
std::string CsvHeader();
void WriteCsvRows(ReplacedFile& out, const CandidateSpace& space,
                  const Scorer& scorer, const std::vector<KeptPair>& pairs,
                  const std::vector<int>& group_of_pair, uint64_t first_rank);

// The page data JSON, with at most `most_pairs` pairs.
std::string PageData(const ReviewNight& night, const CandidateSpace& space,
                     const Scorer& scorer, long most_pairs);

// FNV-1a 64 of `bytes`, for the page's keys of the board and the run.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_OUTPUTS_H_

// What a review run writes: dupreview.txt (the head and the pairs above the
// threshold in plain words), dupreview.csv (one row a pair, best first) and
// the data of dupreview.html (review_page.h). Each is made from the same
// ReviewFacts and the same ranked pairs, so the three agree row for row.
#ifndef BBS_DUPREVIEW_REVIEW_OUTPUTS_H_
#define BBS_DUPREVIEW_REVIEW_OUTPUTS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/replaced_file.h"
#include "dupreview/candidate_space.h"
#include "dupreview/compare.h"
#include "dupreview/model.h"
#include "dupreview/review_groups.h"
#include "dupreview/review_run.h"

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

// The head's facts.
struct ReviewFacts {
  std::string date;  // YYYY-MM-DD
  std::string board_key, run_key;
  Pairing pairing = Pairing::kDefault;
  std::string new_file, old_file;
  long new_records = 0, old_records = 0;
  uint64_t candidates = 0, scored = 0;
  bool every_pair = false;  // --truth: every pair scored
  long decided = 0, changed = 0;
  long block_cap = 0;
  long capped_values = 0;
  std::vector<CappedValue> capped;  // the largest
  ModelParameters model;
  double threshold = 0.5;
  int32_t threshold_score = 0;
  const ScoreTally* tally = nullptr;
  uint64_t tally_sample_every = 1;  // the tally from 1 old record in this many
  uint64_t above = 0;               // pairs at or above the threshold
  // When there were too many to keep: the least score of those listed.
  std::optional<int32_t> listed_from;
  uint64_t listed = 0;
  long new_with_pair = 0;  // new records with one
  long groups = 0, contradictory_groups = 0;
};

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
void WriteReviewText(ReplacedFile& out, const ReviewFacts& facts,
                     const CandidateSpace& space, const Scorer& scorer,
                     const std::vector<KeptPair>& kept,
                     const ReviewGroups& groups);

// dupreview.csv: the header, then each pair with its rank from `first_rank`.
std::string CsvHeader();
void WriteCsvRows(ReplacedFile& out, const CandidateSpace& space,
                  const Scorer& scorer, const std::vector<KeptPair>& pairs,
                  const std::vector<int>& group_of_pair, uint64_t first_rank);

// The page data JSON, with at most `most_pairs` pairs.
std::string PageData(const ReviewFacts& facts, const CandidateSpace& space,
                     const Scorer& scorer, const std::vector<KeptPair>& kept,
                     const ReviewGroups& groups, long most_pairs);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_OUTPUTS_H_

// dupreview.csv: a header, then one row a pair, best first: its rank,
// score and probability, both records' numbers and user IDs, whether its
// verdict no longer holds, its group, and each field's level and weight,
// the term frequency term and the prior; then, for a pair whose verdict no
// longer holds, that verdict, its date and the fields changed since.
#ifndef BBS_DUPREVIEW_REVIEW_CSV_H_
#define BBS_DUPREVIEW_REVIEW_CSV_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/replaced_file.h"
#include "dupreview/earlier_verdict.h"
#include "dupreview/kept_pairs.h"
#include "dupreview/model.h"
#include "dupreview/review_board.h"

namespace bbs {

std::string CsvHeader();

// The rows of `pairs` (best first), ranked from `first_rank`, the group of
// pairs[i] in group_of_pair[i] (0 past its end), made on `threads` threads
// (the bytes do not depend on how many).
void WriteCsvRows(ReplacedFile& out, const ReviewBoard& board,
                  const Scorer& scorer, int threads,
                  const std::vector<KeptPair>& pairs,
                  const std::vector<int>& group_of_pair, uint64_t first_rank,
                  const EarlierVerdicts& earlier);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_CSV_H_

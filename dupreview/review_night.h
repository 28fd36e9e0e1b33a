// What one night's review of one pairing found, stage by stage: the value
// the outputs are written from. Each part is what one stage made (the
// board, the candidates, tonight's verdicts, the model, the scores, the
// groups), taken whole.
#ifndef BBS_DUPREVIEW_REVIEW_NIGHT_H_
#define BBS_DUPREVIEW_REVIEW_NIGHT_H_

#include <string>
#include <vector>

#include "dupreview/capped_value.h"
#include "dupreview/earlier_verdict.h"
#include "dupreview/model.h"
#include "dupreview/night_scores.h"
#include "dupreview/pairing.h"
#include "dupreview/review_board.h"
#include "dupreview/review_groups.h"

namespace bbs {

class CandidateSpace;

// When the run was, and the keys under which the page keeps the
// reviewer's marks: one of the board (its directory), one of this run.
struct RunStamp {
  std::string date;  // YYYY-MM-DD
  std::string board_key, run_key;
};

// The pairing's two files as the run read them.
struct BoardSummary {
  Pairing pairing = Pairing::kDefault;
  std::string new_file, old_file;
  long new_records = 0, old_records = 0;

  static BoardSummary Of(const ReviewBoard& board);
};

// The key values the cap skipped.
struct BlockingSummary {
  long block_cap = 0;
  long capped_values = 0;           // how many
  std::vector<CappedValue> capped;  // the largest

  // The largest `most` of `space`'s.
  static BlockingSummary Of(const CandidateSpace& space, long block_cap,
                            size_t most);
};

struct ReviewNight {
  RunStamp stamp;
  BoardSummary board;
  BlockingSummary blocking;
  long decided = 0;         // verdicts that hold: left out of the review
  long changed = 0;         // verdicts whose records changed
  EarlierVerdicts earlier;  // theirs, at tonight's record numbers
  ModelParameters model;
  double threshold = 0.5;
  bool every_pair = false;  // --truth: every pair scored
  NightScores scores;
  ReviewGroups groups;  // within only

  // The new records with a pair at or above the threshold.
  long NewWithPair() const;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_NIGHT_H_

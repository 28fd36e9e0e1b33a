// The night's facts the outputs' heads show: what was read, paired,
// skipped, learned and kept. The text report and the page's data read
// them from this one value.
#ifndef BBS_DUPREVIEW_REVIEW_FACTS_H_
#define BBS_DUPREVIEW_REVIEW_FACTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dupreview/capped_value.h"
#include "dupreview/model.h"
#include "dupreview/pairing.h"

namespace bbs {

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

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_FACTS_H_

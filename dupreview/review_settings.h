// How one night's review runs: the command line's choices, the files they
// name read already, and the memory budget divided. Made once before the
// work begins and handed down to every stage.
#ifndef BBS_DUPREVIEW_REVIEW_SETTINGS_H_
#define BBS_DUPREVIEW_REVIEW_SETTINGS_H_

#include <optional>
#include <utility>
#include <vector>

#include "dupreview/model.h"
#include "dupreview/pairing.h"
#include "dupreview/review_memory.h"

namespace bbs {

struct ReviewSettings {
  Pairing pairing = Pairing::kDefault;
  double threshold = 0.5;  // a probability, 0 < P < 1
  long block_cap = 1000;   // a key value held by more old records is skipped
  int threads = 1;         // the threads to use
  bool all = false;        // every candidate into dupreview.csv
  long html_pairs = 2000;  // the most pairs dupreview.html holds
  // Scores with this model and learns nothing (--model).
  std::optional<ModelParameters> model;
  // The true pairs (new record, old record): m counted from them, and every
  // pair of the pairing scored, not only the candidates (--truth).
  std::optional<std::vector<std::pair<long, long>>> truth;
  ReviewMemory memory;

  bool every_pair() const { return truth.has_value(); }
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_SETTINGS_H_

// For tests of the model: the first place where a model's weights, as the
// Scorer weighs them in tenths, break a field's order (a level above a
// better one, or a disagreement adding weight), in either household state;
// empty when there is none.
#ifndef BBS_TESTING_WEIGHTS_IN_ORDER_H_
#define BBS_TESTING_WEIGHTS_IN_ORDER_H_

#include <string>

#include "dupreview/model.h"

namespace bbs {

inline std::string OutOfOrder(const ModelParameters& model) {
  Scorer scorer(model, PairingSize::Of(Pairing::kDefault, 10, 10), nullptr);
  for (Field field : kFields) {
    for (bool at_one_address : {false, true}) {
      std::span<const Level> levels = LevelsOf(field);
      std::string where = std::string(FieldName(field)) + " " +
                          (at_one_address ? "at one address " : "");
      for (size_t i = 2; i < levels.size(); ++i) {
        if (scorer.Weight(field, levels[i], at_one_address) >
            scorer.Weight(field, levels[i - 1], at_one_address)) {
          return where + std::string(LevelName(levels[i])) + " above " +
                 std::string(LevelName(levels[i - 1]));
        }
      }
      if (scorer.Weight(field, Level::kDifferent, at_one_address) > 0) {
        return where + "different adds weight";
      }
    }
  }
  // The address block: a field that differs, with its state's correction,
  // weighs no more than the field left blank (for `different`), in every
  // household state the block's state allows.
  for (int state = 0; state < kBlockStates; ++state) {
    for (size_t b = 0; b < kBlockFields.size(); ++b) {
      if (SenseIn(state, b) != Sense::kDiffers) continue;
      Field field = kBlockFields[b];
      int blank = WithSense(state, b, Sense::kBlank);
      for (bool at_one_address : {false, true}) {
        if (at_one_address && SenseIn(state, 0) != Sense::kAgrees &&
            SenseIn(state, 1) != Sense::kAgrees) {
          continue;
        }
        if (scorer.Weight(field, Level::kDifferent, at_one_address) +
                scorer.AddressWeight(state) >
            scorer.AddressWeight(blank) + 1) {
          return BlockStateName(state) + ": " + std::string(FieldName(field)) +
                 " different adds weight";
        }
      }
    }
  }
  return "";
}

}  // namespace bbs

#endif  // BBS_TESTING_WEIGHTS_IN_ORDER_H_

// The address block: the street, the phone and the two address lines,
// which one event changes together. Someone who moves has a new street, a
// new telephone and a new zip code at once; weighed as three independent
// disagreements that one move would count three times, and an exact name
// and birthday could not outweigh it. So the block gets a joint
// correction, one for each state of its fields (each agreeing, different
// or blank):
//
//   correction(s) = log2(m(s) / prod m) - log2(u(s) / prod u)
//
// m(s) the share of true pairs in state s and prod m what the fields'
// own m predict for it (the levels that agree summed), u(s) and prod u the
// same for random pairs, prod u with u_same_street where the Scorer weighs
// the field by it, so that the household's own discount is not given
// twice. A blank field is left out of the state: the correction of a
// state is over its fields that are not blank. Learning fills the table
// (model.cc, LearnAddressBlock); a model file may hold one (missing states
// are 0, as in a model file of before).
//
// The table is kept so that a field of the block still keeps its order
// with the correction added: a disagreement with its correction weighs no
// more than the field left blank, and no more than the field agreeing
// (KeepBlockInOrder).
#ifndef BBS_DUPREVIEW_ADDRESS_BLOCK_H_
#define BBS_DUPREVIEW_ADDRESS_BLOCK_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dupreview/compare.h"

namespace bbs {

struct ModelParameters;

inline constexpr std::array<Field, 4> kBlockFields = {
    Field::kStreet, Field::kPhone, Field::kLine2, Field::kLine4};

// A block field's part of a state.
enum class Sense : uint8_t { kBlank, kAgrees, kDiffers };
inline constexpr int kBlockStates = 81;  // 3^4

// The most a correction weighs either way, in bits: a model file cannot
// make the block outweigh a name and a birthday.
inline constexpr double kMostBlockBits = 12.0;

// A field's level as the block sees it. A street agrees where it is the
// same address (exact or close); the same street name with another house
// number, or a number alike on a street alike, is another address, as a
// move within the street or the town gives.
constexpr Sense SenseOf(Field field, Level level) {
  if (level == Level::kBlank) return Sense::kBlank;
  if (field == Field::kStreet &&
      (level == Level::kSameName || level == Level::kNumberCloseName)) {
    return Sense::kDiffers;
  }
  return level == Level::kDifferent ? Sense::kDiffers : Sense::kAgrees;
}

// The state of a pair's block: each block field's sense, in base 3.
int BlockStateOf(const Comparison& comparison);
Sense SenseIn(int state, size_t block_field);
int WithSense(int state, size_t block_field, Sense sense);

// "street=different phone=different line2=blank line4=different", as the
// model file writes a state; a state read back from those words.
std::string BlockStateName(int state);
std::optional<int> BlockStateNamed(std::span<const std::string_view> words);
// The changed fields of a state in words: "street, phone and line4
// changed together"; empty when fewer than two differ.
std::string ChangedTogether(int state);

// One pattern of levels and how much of it counts.
struct WeighedPattern {
  Comparison comparison;
  double count;
};

// The corrections in bits from the true pairs' patterns (each count the
// expected number of true pairs it holds) and the random pairs', against
// `model`'s m, u and u_same_street.
std::array<double, kBlockStates> BlockCorrections(
    std::span<const WeighedPattern> true_pairs,
    std::span<const WeighedPattern> random, const ModelParameters& model);

// Clamps model.address to at most kMostBlockBits either way and keeps
// each block field in order with it (above): for each state where a field
// differs, its worst agreeing level with the correction of the state where
// it agrees weighs at least its best differing level with this state's,
// and `different` with this state's at most nothing with the field blank.
// Returns how many states were lowered.
int KeepBlockInOrder(ModelParameters& model);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_ADDRESS_BLOCK_H_

#include "dupreview/address_block.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "dupreview/model.h"

namespace bbs {
namespace {

constexpr std::array<int, 4> kPlace = {1, 3, 9, 27};
constexpr std::array<std::string_view, 3> kSenseWords = {"blank", "agrees",
                                                         "different"};

// How many true pairs' and random pairs' worth a state's ratio is pulled
// toward 1 (no correction): a state seen a few times says little.
constexpr double kPriorTrue = 0.5;
constexpr double kPriorRandom = 5;

// Which of the 16 sets of blank block fields a state has.
int BlankSet(int state) {
  int set = 0;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    if (SenseIn(state, b) == Sense::kBlank) set |= 1 << b;
  }
  return set;
}

int NonBlank(int state) { return 4 - std::popcount(unsigned(BlankSet(state))); }

// m of a field's sense: the levels that agree summed, or different's.
double MOfSense(const FieldParameters& f, Field field, Sense sense) {
  std::span<const Level> levels = LevelsOf(field);
  double sum = 0;
  for (size_t i = 1; i < levels.size(); ++i) {
    if (SenseOf(field, levels[i]) == sense) sum += f.m[i];
  }
  return sum;
}

// What the model's fields predict for a state among true pairs: the
// product of each field's m of its sense.
double PredictedM(int state, const ModelParameters& model) {
  double p = 1;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    Sense sense = SenseIn(state, b);
    if (sense != Sense::kBlank) {
      p *= MOfSense(model[kBlockFields[b]], kBlockFields[b], sense);
    }
  }
  return p;
}

// The same among random pairs, each field weighed by u or u_same_street as
// the Scorer weighs it: summed over every combination of levels the state
// allows.
double PredictedU(int state, const ModelParameters& model) {
  double total = 0;
  Comparison c;
  auto walk = [&](auto&& self, size_t b) -> void {
    if (b == kBlockFields.size()) {
      double p = 1;
      for (Field field : kBlockFields) {
        int i = LevelIndex(field, c[field]);
        if (i <= 0) continue;
        const FieldParameters& f = model[field];
        p *= WeighedAtOneAddress(field, c) ? f.u_same_street[size_t(i)]
                                           : f.u[size_t(i)];
      }
      total += p;
      return;
    }
    Field field = kBlockFields[b];
    Sense sense = SenseIn(state, b);
    for (Level level : LevelsOf(field)) {
      if (SenseOf(field, level) != sense) continue;
      c[field] = level;
      self(self, b + 1);
    }
  };
  walk(walk, 0);
  return total;
}

struct StateCounts {
  std::array<double, kBlockStates> in_state{};
  std::array<double, 16> in_blank_set{};
};

// Each pattern counts in its own state and in every state that leaves out
// more of its fields: a state with a field blank is the same pattern with
// that field marginalised out, seen in every pair that holds the others.
StateCounts CountStates(std::span<const WeighedPattern> patterns) {
  StateCounts counts;
  for (const WeighedPattern& p : patterns) {
    const int state = BlockStateOf(p.comparison);
    const int own = BlankSet(state);
    for (int set = 0; set < 16; ++set) {
      if ((set & own) != own) continue;
      int s = state;
      for (size_t b = 0; b < kBlockFields.size(); ++b) {
        if (set >> b & 1) s = WithSense(s, b, Sense::kBlank);
      }
      counts.in_state[size_t(s)] += p.count;
      counts.in_blank_set[size_t(set)] += p.count;
    }
  }
  return counts;
}

double Bits(double m, double u) {
  return std::log2(std::max(m, 1e-12) / std::max(u, 1e-12));
}

// Whether a pair in `state` may have `field` weighed by u_same_street:
// the street agreeing may put it at one address, the phone agreeing on one
// phone (model.h, WeighedAtOneAddress).
bool MayBeAtOneAddress(int state, Field field) {
  bool street = SenseIn(state, 0) == Sense::kAgrees;
  bool phone = SenseIn(state, 1) == Sense::kAgrees;
  switch (RuleOf(field).household) {
    case Household::kAsAnyPair:
      return false;
    case Household::kAtOneAddress:
      return street;
    case Household::kAtAddressOrPhone:
    case Household::kKinAtAddressOrPhone:
      return street || phone;
  }
  return false;
}

// The most a field's differing levels weigh, what `different` weighs at
// most, and the least any of its agreeing levels does, for a pair in
// `state` (by u, or by u_same_street where the state allows it).
struct Bounds {
  double differs = -1e9;
  double different = -1e9;
  double agrees = 1e9;
};
Bounds BoundsIn(const ModelParameters& model, int state, Field field) {
  Bounds bounds;
  const FieldParameters& f = model[field];
  std::span<const Level> levels = LevelsOf(field);
  const bool household = MayBeAtOneAddress(state, field);
  for (size_t i = 1; i < levels.size(); ++i) {
    for (double u : {f.u[i], f.u_same_street[i]}) {
      double w = Bits(f.m[i], u);
      if (SenseOf(field, levels[i]) == Sense::kDiffers) {
        bounds.differs = std::max(bounds.differs, w);
      } else {
        bounds.agrees = std::min(bounds.agrees, w);
      }
      if (levels[i] == Level::kDifferent) {
        bounds.different = std::max(bounds.different, w);
      }
      if (!household) break;
    }
  }
  return bounds;
}

using BoundsTable = std::array<std::array<Bounds, 4>, kBlockStates>;

// One pass over the states for each block field that differs in them. A
// disagreement weighs at most what the field left blank does, and at most
// what the field agreeing does: where it weighs more, its state is
// lowered, or where `raise`, the other state raised instead (the same
// event with one field unknown, or a little alike), unless that state is
// one the fields' own weights say all of. Returns whether anything moved.
bool KeepPass(std::array<double, kBlockStates>& c, const BoundsTable& bounds,
              bool raise) {
  bool moved = false;
  for (int s = 0; s < kBlockStates; ++s) {
    if (NonBlank(s) < 2) continue;
    for (size_t b = 0; b < kBlockFields.size(); ++b) {
      if (SenseIn(s, b) != Sense::kDiffers) continue;
      const double differs = bounds[size_t(s)][b].differs;
      const double different = std::min(0.0, bounds[size_t(s)][b].different);
      int blank = WithSense(s, b, Sense::kBlank);
      if (different + c[size_t(s)] > c[size_t(blank)] + 1e-9) {
        if (raise && NonBlank(blank) >= 2) {
          c[size_t(blank)] = different + c[size_t(s)];
        } else {
          c[size_t(s)] = c[size_t(blank)] - different;
        }
        moved = true;
      }
      // The room the field's own weights leave between its worst
      // agreement and its best disagreement; none where they overlap
      // (one weighed at one address, the other not), which the fields'
      // own order, not the block, answers for.
      int agree = WithSense(s, b, Sense::kAgrees);
      double room = std::max(0.0, bounds[size_t(agree)][b].agrees - differs);
      if (c[size_t(s)] > c[size_t(agree)] + room + 1e-9) {
        if (raise && NonBlank(agree) >= 2) {
          c[size_t(agree)] = c[size_t(s)] - room;
        } else {
          c[size_t(s)] = c[size_t(agree)] + room;
        }
        moved = true;
      }
    }
  }
  return moved;
}

}  // namespace

int BlockStateOf(const Comparison& comparison) {
  int state = 0;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    Field field = kBlockFields[b];
    state += int(SenseOf(field, comparison[field])) * kPlace[b];
  }
  return state;
}

Sense SenseIn(int state, size_t block_field) {
  return Sense(state / kPlace[block_field] % 3);
}

int WithSense(int state, size_t block_field, Sense sense) {
  int now = int(SenseIn(state, block_field));
  return state + (int(sense) - now) * kPlace[block_field];
}

std::string BlockStateName(int state) {
  std::string name;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    if (b > 0) name += ' ';
    name += std::string(FieldName(kBlockFields[b])) + "=" +
            std::string(kSenseWords[size_t(SenseIn(state, b))]);
  }
  return name;
}

std::optional<int> BlockStateNamed(std::span<const std::string_view> words) {
  if (words.size() != kBlockFields.size()) return std::nullopt;
  int state = 0;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    std::string_view word = words[b];
    std::string_view field = FieldName(kBlockFields[b]);
    if (word.size() <= field.size() || word.substr(0, field.size()) != field ||
        word[field.size()] != '=') {
      return std::nullopt;
    }
    word.remove_prefix(field.size() + 1);
    auto sense = std::find(kSenseWords.begin(), kSenseWords.end(), word);
    if (sense == kSenseWords.end()) return std::nullopt;
    state += int(sense - kSenseWords.begin()) * kPlace[b];
  }
  return state;
}

std::string ChangedTogether(int state) {
  std::vector<std::string_view> changed;
  for (size_t b = 0; b < kBlockFields.size(); ++b) {
    if (SenseIn(state, b) == Sense::kDiffers) {
      changed.push_back(FieldName(kBlockFields[b]));
    }
  }
  if (changed.size() < 2) return "";
  std::string words;
  for (size_t i = 0; i < changed.size(); ++i) {
    if (i > 0) words += i + 1 == changed.size() ? " and " : ", ";
    words += changed[i];
  }
  return words + " changed together";
}

std::array<double, kBlockStates> BlockCorrections(
    std::span<const WeighedPattern> true_pairs,
    std::span<const WeighedPattern> random, const ModelParameters& model) {
  std::array<double, kBlockStates> bits{};
  const StateCounts m = CountStates(true_pairs);
  const StateCounts u = CountStates(random);
  for (int s = 0; s < kBlockStates; ++s) {
    // A single field's own weight already says all it can.
    if (NonBlank(s) < 2) continue;
    int set = BlankSet(s);
    double m_ratio =
        (m.in_state[size_t(s)] + kPriorTrue) /
        (m.in_blank_set[size_t(set)] * PredictedM(s, model) + kPriorTrue);
    double u_ratio =
        (u.in_state[size_t(s)] + kPriorRandom) /
        (u.in_blank_set[size_t(set)] * PredictedU(s, model) + kPriorRandom);
    bits[size_t(s)] = std::log2(m_ratio) - std::log2(u_ratio);
  }
  return bits;
}

int KeepBlockInOrder(ModelParameters& model) {
  std::array<double, kBlockStates>& c = model.address;
  const std::array<double, kBlockStates> before = c;
  for (int s = 0; s < kBlockStates; ++s) {
    c[size_t(s)] = NonBlank(s) < 2 ? 0
                                   : std::clamp(c[size_t(s)], -kMostBlockBits,
                                                kMostBlockBits);
  }
  BoundsTable bounds;
  for (int s = 0; s < kBlockStates; ++s) {
    for (size_t b = 0; b < kBlockFields.size(); ++b) {
      bounds[size_t(s)][b] = BoundsIn(model, s, kBlockFields[b]);
    }
  }
  for (int pass = 0; pass < 20 && KeepPass(c, bounds, true); ++pass) {
  }
  // Fields that agree together add nothing beyond their own weights: that
  // is what people of one household show too, and the household's
  // discount says what a shared address is worth. The block counts one
  // change once; it does not count agreement again.
  for (int s = 0; s < kBlockStates; ++s) {
    bool changed = false;
    for (size_t b = 0; b < kBlockFields.size(); ++b) {
      changed = changed || SenseIn(s, b) == Sense::kDiffers;
    }
    c[size_t(s)] = std::min(c[size_t(s)], changed ? kMostBlockBits : 0.0);
  }
  // Lowering alone comes to an end, within a pass for each state: every
  // state at 0 keeps the order, and each lowering takes a state to the
  // least its neighbours allow.
  for (int pass = 0; pass <= kBlockStates && KeepPass(c, bounds, false);
       ++pass) {
  }
  int lowered = 0;
  for (int s = 0; s < kBlockStates; ++s) {
    if (c[size_t(s)] < before[size_t(s)] - 1e-6) ++lowered;
  }
  return lowered;
}

}  // namespace bbs

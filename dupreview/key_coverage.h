// How many true pairs no key finds, estimated from the keys the likely true
// pairs share (capture and recapture across the keys).
//
// The key kinds fall in three families by the fields they read: the person's
// (name and birthday alone), the place's (telephone and street alone) and
// the mixed ones (a name or initials with the town, zip code or telephone).
// For a true pair, whether some key of the person's family survives depends
// on how its name and birthday were typed; whether one of the place's
// survives, on its telephone and street. Taking the two as independent among true pairs (the
// same independence of fields the model weighs them by), the true pairs
// that both families miss are, out of all of them, as the pairs found by
// the person's family alone are to those found by both, times the share
// the place's family alone finds:
//
//   missed by both  =  person only x place only / both
//
// (the Lincoln-Petersen estimate). Of those, the ones a mixed key found are
// candidates; the rest are what no key finds. Each pair is counted by its
// probability, so that a likely false pair among the listed ones counts
// for little.
//
// The independence is a lower bound where a careless hand mistypes every
// field of a record at once (the two families then fail together), and the
// listed pairs found by one family alone tend to score lower than those
// both find: the estimate errs low, never high, for those.
#ifndef BBS_DUPREVIEW_KEY_COVERAGE_H_
#define BBS_DUPREVIEW_KEY_COVERAGE_H_

#include <cstdint>

#include "dupreview/blocking_keys.h"

namespace bbs {

enum class KeyFamily : uint8_t { kPerson, kPlace, kMixed };

// The family of a key kind, by the fields it reads.
KeyFamily FamilyOf(KeyKind kind);

// The key kinds that open a pair, one bit a kind (bit KeyKind).
using KindSet = uint32_t;
inline KindSet KindBit(KeyKind kind) { return KindSet(1) << int(kind); }

class KeyCoverage {
 public:
  // A pair the keys `opened` make a candidate, counted `weight` times (its
  // probability).
  void Add(KindSet opened, double weight);
  void Merge(const KeyCoverage& other);

  double both() const { return both_; }
  double person_only() const { return person_only_; }
  double place_only() const { return place_only_; }
  double mixed_only() const { return mixed_only_; }

  // The true pairs no key finds: those both families miss, less those a
  // mixed key found, never below 0; 0 while no pair is found by both (the
  // estimate has nothing to go on).
  double Unseen() const;

 private:
  double both_ = 0, person_only_ = 0, place_only_ = 0, mixed_only_ = 0;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_KEY_COVERAGE_H_

/*
 * Sorts each candidate pair's weight into one of four sums by the families of the keys that opened
 * it, and estimates from the sums the weight of the true pairs no key opened.
 */
#include "dupreview/key_coverage.h"

#include <algorithm>

namespace bbs {

KeyFamily FamilyOf(KeyKind kind) {
  switch (kind) {
    case KeyKind::kBirthday:
    case KeyKind::kName:
    case KeyKind::kFamilyYear:
    case KeyKind::kBirthdaySwap:
    case KeyKind::kBirthdayYear:
    case KeyKind::kFamilyDay:
      return KeyFamily::kPerson;
    case KeyKind::kPhone4:
    case KeyKind::kStreetPrefix:
    case KeyKind::kPhone7:
    case KeyKind::kHouseStreet:
      return KeyFamily::kPlace;
    case KeyKind::kNameSound:
    case KeyKind::kTownStreet:
    case KeyKind::kTownSound:
    case KeyKind::kPhoneWild:
    case KeyKind::kGivenDate:
      return KeyFamily::kMixed;
  }
  return KeyFamily::kMixed;
}

void KeyCoverage::Add(KindSet opened, double weight) {
  bool person = false, place = false;
  for (int k = 0; k < kKeyKinds; ++k) {
    if ((opened & KindBit(KeyKind(k))) == 0) continue;
    KeyFamily family = FamilyOf(KeyKind(k));
    person |= family == KeyFamily::kPerson;
    place |= family == KeyFamily::kPlace;
  }
  // Without this return a pair no key opened would be added to the mixed sum and lower the
  // estimate.
  if (opened == 0) return;
  (person && place ? both_
   : person        ? person_only_
   : place         ? place_only_
                   : mixed_only_) += weight;
}

void KeyCoverage::Merge(const KeyCoverage& other) {
  both_ += other.both_;
  person_only_ += other.person_only_;
  place_only_ += other.place_only_;
  mixed_only_ += other.mixed_only_;
}

// The estimate is not additive, so threads' counts are merged first and Unseen is asked of the
// total. With 80 by both, 10 and 20 by one family and 4 mixed, 2.5 - 4 is held at 0.
double KeyCoverage::Unseen() const {
  if (both_ <= 0) return 0;
  return std::max(0.0, person_only_ * place_only_ / both_ - mixed_only_);
}

}  // namespace bbs

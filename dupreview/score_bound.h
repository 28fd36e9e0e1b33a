// The most a pair can score given the fields that are cheap to compare
// (birthday, phone, the address lines), whatever its name and street turn
// out to be: for leaving out, among very many candidates, those that
// cannot reach the threshold before comparing their names and streets.
// The name and the street decide whether the pair is weighed as at one
// address and which state its address block is in, so the bound is the
// best over every level of both (blank too) of exactly what Score adds,
// tabled by the cheap fields' levels; only the prior and the term
// frequency, which depend on the records, are added per pair. It holds
// for any model the Scorer was made from.
#ifndef BBS_DUPREVIEW_SCORE_BOUND_H_
#define BBS_DUPREVIEW_SCORE_BOUND_H_

#include <array>
#include <cstdint>
#include <vector>

#include "dupreview/compare.h"
#include "dupreview/model.h"

namespace bbs {

class ScoreBound {
 public:
  // `scorer` must outlive the bound.
  explicit ScoreBound(const Scorer& scorer);

  // The bound in tenths of the pair whose cheap fields `cheap` holds (name
  // and street blank).
  int32_t Of(const Comparison& cheap, const Person& fresh,
             const Person& old) const;
  // Whether Of(cheap, fresh, old) is below `score`, looked up first with
  // the most any given name's rarity can add: most pairs are far below and
  // need not have their given names counted.
  bool Below(const Comparison& cheap, const Person& fresh, const Person& old,
             int32_t score) const;

 private:
  // The fields left out of Compare(FieldSet::kCheap) are the name and the
  // street: a field rule made costly or cheap needs its place here too.
  static constexpr std::array<Field, 4> kCheap = {
      Field::kBirthday, Field::kPhone, Field::kLine2, Field::kLine4};
  static constexpr size_t kTable =
      size_t(kMostLevels) * kMostLevels * kMostLevels * kMostLevels;

  static size_t Place(const Comparison& c);
  void Fill(Comparison& c, size_t next);

  const Scorer& scorer_;
  // The most the weights add by the cheap fields' levels (Place), with an
  // exact name and with any other.
  std::vector<int32_t> exact_, other_;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_SCORE_BOUND_H_

/*
 * Tables the highest sum of weights for each combination of cheap levels once, when the bound is
 * made, and then bounds a pair by two lookups. Fill walks the combinations and Place gives each
 * its slot, for filling and lookup alike. Of adds the pair's own prior and term frequency; Below
 * tries a looser bound first and calls Of only when that leaves the answer open.
 */
#include "dupreview/score_bound.h"

#include <algorithm>

namespace bbs {

// Stops the build unless the costly fields are exactly the two that Fill maximizes over.
static_assert([] {
  for (Field field : kFields) {
    bool bounded = field == Field::kName || field == Field::kStreet;
    if ((RuleOf(field).cost == Cost::kCostly) != bounded) return false;
  }
  return true;
}());

// Half of INT32_MIN lies below any real sum, yet leaves room to add a negative prior or term
// without overflow.
ScoreBound::ScoreBound(const Scorer& scorer)
    : scorer_(scorer),
      exact_(kTable, INT32_MIN / 2),
      other_(kTable, INT32_MIN / 2) {
  Comparison c;
  Fill(c, 0);
}

int32_t ScoreBound::Of(const Comparison& cheap, const Person& fresh,
                       const Person& old) const {
  Comparison exact_name = cheap;
  exact_name[Field::kName] = Level::kExact;
  exact_name[Field::kStreet] = Level::kBlank;
  // Any other name has the birthday's term, and a name that agrees on the
  // given name alone the given name's besides, which a rare one makes
  // larger than none.
  Comparison given_name = cheap;
  given_name[Field::kName] = Level::kGivenNameOnly;
  given_name[Field::kStreet] = Level::kBlank;
  PairScore with = scorer_.Score(exact_name, fresh, old);
  TermParts terms = scorer_.Terms(given_name, fresh, old);
  int32_t other_term = std::max(Scorer::TermTenths(terms, false),
                                Scorer::TermTenths(terms, true));
  size_t at = Place(cheap);
  return std::max(with.prior + with.term_frequency + exact_[at],
                  scorer_.prior() + other_term + other_[at]);
}

bool ScoreBound::Below(const Comparison& cheap, const Person& fresh,
                       const Person& old, int32_t score) const {
  Comparison exact_name = cheap;
  exact_name[Field::kName] = Level::kExact;
  exact_name[Field::kStreet] = Level::kBlank;
  PairScore with = scorer_.Score(exact_name, fresh, old);
  size_t at = Place(cheap);
  // Of is the larger of two sides, so one side at `score` settles it.
  if (with.prior + with.term_frequency + exact_[at] >= score) return false;
  Comparison other = cheap;
  other[Field::kName] = other[Field::kStreet] = Level::kBlank;
  TermParts terms = scorer_.Terms(other, fresh, old);
  int32_t without = Scorer::TermTenths(terms, false);
  // The rarest given name stands in for this one, so `most` can only be too high: a result below
  // `score` is final.
  terms.name_bits = scorer_.MostGivenNameBits();
  int32_t most = std::max<int32_t>(without, Scorer::TermTenths(terms, true));
  if (scorer_.prior() + most + other_[at] < score) return true;
  return Of(cheap, fresh, old) < score;
}

// The levels as digits in base kMostLevels: 1, 0, 2, 0 in base L gives L*L*L + 2*L.
size_t ScoreBound::Place(const Comparison& c) {
  size_t at = 0;
  for (Field field : kCheap) {
    at = at * size_t(kMostLevels) + size_t(LevelIndex(field, c[field]));
  }
  return at;
}

void ScoreBound::Fill(Comparison& c, size_t next) {
  if (next < kCheap.size()) {
    for (Level level : LevelsOf(kCheap[next])) {
      c[kCheap[next]] = level;
      Fill(c, next + 1);
    }
    return;
  }
  // Place ignores street and name, so the slot holds while both vary.
  size_t at = Place(c);
  for (Level street : LevelsOf(Field::kStreet)) {
    for (Level name : LevelsOf(Field::kName)) {
      c[Field::kStreet] = street;
      c[Field::kName] = name;
      std::vector<int32_t>& table = name == Level::kExact ? exact_ : other_;
      table[at] = std::max(table[at], scorer_.WeightsOf(c));
    }
  }
  c[Field::kStreet] = c[Field::kName] = Level::kBlank;
}

}  // namespace bbs

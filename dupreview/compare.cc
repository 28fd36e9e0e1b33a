/*
 * Runs the field rules of kFieldRules over a pair of people and looks up fields and levels by
 * their written names. The choice of fields arrives at run time, and Compare's switch turns it
 * into a template argument, so each variant is compiled with only the comparisons it needs.
 */
#include "dupreview/compare.h"

#include <utility>

namespace bbs {
namespace {

// Two equal answers mean a match: kCostly with a costly field compares false with false and is
// wanted, while kCostly with a cheap one is not.
constexpr bool Wanted(Cost cost, FieldSet which) {
  return which == FieldSet::kAll ||
         (which == FieldSet::kCheap) == (cost == Cost::kCheap);
}

// Each field's comparison called directly, as the table is known when this
// is compiled: the inner loop of a run.
template <FieldSet kWhich, size_t... kField>
void CompareFields(const Person& fresh, const Person& old, Comparison& into,
                   std::index_sequence<kField...>) {
  (
      [&] {
        constexpr FieldRule rule = kFieldRules[kField];
        // A field that is not wanted produces no code and keeps its level, so a kCostly pass
        // preserves what a kCheap pass wrote.
        if constexpr (Wanted(rule.cost, kWhich)) {
          into.levels[kField] = rule.compare(fresh, old);
        }
      }(),
      ...);
}

template <FieldSet kWhich>
void CompareFields(const Person& fresh, const Person& old, Comparison& into) {
  CompareFields<kWhich>(fresh, old, into,
                        std::make_index_sequence<kFieldCount>());
}

}  // namespace

std::optional<Field> FieldNamed(std::string_view name) {
  for (Field field : kFields) {
    if (FieldName(field) == name) return field;
  }
  return std::nullopt;
}

std::optional<Level> LevelNamed(std::string_view name) {
  for (int i = 0; i < kLevelKinds; ++i) {
    // The table is indexed by Level, so the matching position is itself the level. No word in it
    // is empty, so an empty name finds nothing.
    if (kLevelWords[size_t(i)] == name) return Level(i);
  }
  return std::nullopt;
}

void Compare(const Person& fresh, const Person& old, FieldSet which,
             Comparison& into) {
  switch (which) {
    case FieldSet::kAll:
      CompareFields<FieldSet::kAll>(fresh, old, into);
      return;
    case FieldSet::kCheap:
      CompareFields<FieldSet::kCheap>(fresh, old, into);
      return;
    case FieldSet::kCostly:
      CompareFields<FieldSet::kCostly>(fresh, old, into);
      return;
  }
}

Comparison Compare(const Person& fresh, const Person& old) {
  Comparison c;
  CompareFields<FieldSet::kAll>(fresh, old, c);
  return c;
}

}  // namespace bbs

// How alike two people's fields are: for each compared field one level,
// from the exact agreement down to a plain difference, with `blank` where
// either side has nothing to compare (neither agreement nor disagreement).
//
// Each field's rule is in its own file under fields/ (its levels best
// first, their words and built-in m and u, how two values are compared,
// how it weighs within a household, its label); kFieldRules below gathers
// them, and the field and level lists that the model, the files and the
// outputs use all come from it.
#ifndef BBS_DUPREVIEW_COMPARE_H_
#define BBS_DUPREVIEW_COMPARE_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dupreview/fields/birthday.h"
#include "dupreview/fields/field_rule.h"
#include "dupreview/fields/lines.h"
#include "dupreview/fields/name.h"
#include "dupreview/fields/phone.h"
#include "dupreview/fields/street.h"
#include "dupreview/person.h"

namespace bbs {

// The rules, in Field order.
inline constexpr std::array<FieldRule, kFieldCount> kFieldRules = {
    kNameRule, kBirthdayRule, kStreetRule, kPhoneRule, kLine2Rule, kLine4Rule};

constexpr const FieldRule& RuleOf(Field field) {
  return kFieldRules[size_t(field)];
}

// "name", "birthday", "street", "phone", "line2", "line4"; the page's
// labels: "Name", ..., "Line 2", "Line 4".
constexpr std::string_view FieldName(Field field) { return RuleOf(field).name; }
constexpr std::string_view FieldLabel(Field field) {
  return RuleOf(field).label;
}
std::optional<Field> FieldNamed(std::string_view name);

// The word of each level, as the rules name them ("blank" for kBlank).
inline constexpr auto kLevelWords = [] {
  std::array<std::string_view, kLevelKinds> words{};
  words[size_t(Level::kBlank)] = "blank";
  for (const FieldRule& rule : kFieldRules) {
    for (const LevelRule& level : rule.levels) {
      words[size_t(level.level)] = level.word;
    }
  }
  return words;
}();

// The names written in verdicts and reports: "blank", "exact",
// "tokens-swapped", ..., "different".
constexpr std::string_view LevelName(Level level) {
  return kLevelWords[size_t(level)];
}
std::optional<Level> LevelNamed(std::string_view name);

// What `level` of `field` means, as its rule says it ("day and month
// swapped"); "nothing to compare" for blank, "" for a level the field does
// not have.
constexpr std::string_view LevelMeaning(Field field, Level level) {
  if (level == Level::kBlank) return "nothing to compare";
  for (const LevelRule& rule : RuleOf(field).levels) {
    if (rule.level == level) return rule.meaning;
  }
  return "";
}

// The most levels a field has, kBlank counted.
inline constexpr int kMostLevels = [] {
  size_t most = 0;
  for (const FieldRule& rule : kFieldRules) {
    most = std::max(most, rule.levels.size() + 1);
  }
  return int(most);
}();

// The levels a field can take: kBlank first, then best to worst, ending with
// kDifferent. A level's place in this list is its index (LevelIndex), at
// most kMostLevels - 1.
inline constexpr auto kLevelLists = [] {
  std::array<std::array<Level, kMostLevels>, kFieldCount> lists{};
  for (Field f : kFields) {
    std::span<const LevelRule> levels = RuleOf(f).levels;
    for (size_t i = 0; i < levels.size(); ++i) {
      lists[size_t(f)][i + 1] = levels[i].level;
    }
  }
  return lists;
}();
constexpr std::span<const Level> LevelsOf(Field field) {
  return std::span(kLevelLists[size_t(field)])
      .first(RuleOf(field).levels.size() + 1);
}

// The level's index in LevelsOf(field), or -1 when the field has no such
// level: a table, as it is looked up for every field of every pair.
inline constexpr auto kLevelIndexes = [] {
  std::array<std::array<int8_t, kLevelKinds>, kFieldCount> index{};
  for (auto& row : index) row.fill(-1);
  for (Field f : kFields) {
    std::span<const Level> list = LevelsOf(f);
    for (size_t i = 0; i < list.size(); ++i) {
      index[size_t(f)][size_t(list[i])] = int8_t(i);
    }
  }
  return index;
}();
constexpr int LevelIndex(Field field, Level level) {
  return kLevelIndexes[size_t(field)][size_t(level)];
}

// A level of a rule holds together with the table: no blank, its word the
// one every field gives it, a meaning in words, listed once, and its m and u
// (and its u at one address, where the household matters) above 0 and at
// most 1.
constexpr bool LevelHolds(const FieldRule& rule, size_t i) {
  const LevelRule& level = rule.levels[i];
  auto share = [](double p) { return p > 0 && p <= 1; };
  return level.level != Level::kBlank && level.word == LevelName(level.level) &&
         !level.meaning.empty() &&
         LevelIndex(rule.field, level.level) == int(i + 1) && share(level.m) &&
         share(level.u) &&
         (rule.household == Household::kAsAnyPair ||
          share(level.u_same_street));
}

// The rules hold together: each in its Field's place, its levels ending
// with kDifferent and each holding, the words of its reasons given; a word
// for every level.
constexpr bool RulesHoldTogether() {
  for (Field f : kFields) {
    const FieldRule& rule = RuleOf(f);
    if (rule.field != f || rule.levels.empty() ||
        rule.levels.back().level != Level::kDifferent || rule.holds.empty() ||
        rule.unusable.empty() ||
        (rule.household != Household::kAsAnyPair &&
         rule.shared_at_home.empty())) {
      return false;
    }
    for (size_t i = 0; i < rule.levels.size(); ++i) {
      if (!LevelHolds(rule, i)) return false;
    }
  }
  for (std::string_view word : kLevelWords) {
    if (word.empty()) return false;
  }
  return true;
}
static_assert(RulesHoldTogether(), "the field rules disagree: see fields/");

// The levels of one pair, a field's level at its Field's place.
struct Comparison {
  std::array<Level, kFieldCount> levels{};

  Level operator[](Field field) const { return levels[size_t(field)]; }
  Level& operator[](Field field) { return levels[size_t(field)]; }
  bool operator==(const Comparison&) const = default;
};

// Which fields Compare compares: all, the cheap ones (Cost::kCheap), or the
// costly ones.
enum class FieldSet : uint8_t { kAll, kCheap, kCostly };

// Compares the new record `fresh` with the old record `old`, each field by
// its rule. Where very many pairs are scored, `which` compares the cheap
// fields first (the costly ones left as they are in `into`: blank in a new
// Comparison), and kCostly completes the pair if it is still of interest.
void Compare(const Person& fresh, const Person& old, FieldSet which,
             Comparison& into);
Comparison Compare(const Person& fresh, const Person& old);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_COMPARE_H_

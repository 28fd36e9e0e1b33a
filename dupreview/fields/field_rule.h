// What a compared field is made of: its levels best first, each with the
// word that names it in verdicts, reports and the model file and its
// built-in m and u; how two records are compared to pick the level; how
// the field weighs between people of one household; its name and the label
// the page shows. Each field's rule lives in its own file beside this one
// (name.h, birthday.h, street.h, phone.h, lines.h); compare.h gathers them
// into one table, from which everything else that lists fields or levels
// is derived.
#ifndef BBS_DUPREVIEW_FIELDS_FIELD_RULE_H_
#define BBS_DUPREVIEW_FIELDS_FIELD_RULE_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dupreview/person.h"

namespace bbs {

enum class Field : uint8_t {
  kName,
  kBirthday,
  kStreet,
  kPhone,
  kLine2,
  kLine4
};
inline constexpr int kFieldCount = 6;
inline constexpr std::array<Field, kFieldCount> kFields = {
    Field::kName,  Field::kBirthday, Field::kStreet,
    Field::kPhone, Field::kLine2,    Field::kLine4};

// Every level any field can take. A level shared by fields (exact, close,
// different) means the same there and has one word; which levels a field
// has, and in which order, its rule says. `kBlank` is every field's first:
// either side has nothing to compare (neither agreement nor disagreement).
enum class Level : uint8_t {
  kBlank,
  kExact,
  kTokensSwapped,
  kNickname,
  kClose,
  kInitials,
  kSharedWord,
  kGivenNameOnly,
  kSimilar,
  kFamilyNameOnly,
  kOtherGeneration,
  kDayMonthSwapped,
  kOneDigit,
  kYearOneOff,
  kYearsClose,
  kAllDigits,
  kLast7,
  kTransposed,
  kLast4,
  kNumberCloseName,
  kSameName,
  kDifferent,
};
inline constexpr int kLevelKinds = int(Level::kDifferent) + 1;

// One level of a field, with the built-in parameters used on a board too
// small to learn from: m (how often a true pair shows the level), u (how
// often two random records do) and, for a field that weighs differently
// within a household, u among other people at one address (mostly one
// household, sharing a family name, a telephone, a city and a zip code).
// Each column is normalised over the field's levels.
//
// A level added to a field after model files were first written names the
// level whose pairs it was split from (`split_from`): a model file written
// before it has none of its line, and reading one shares the older level's
// m and u out among the two in the proportion of their built-in values.
//
// A level that by what it means tells two people apart (twins' given
// names, a father's and a son's generation or birthday) is `tells_apart`:
// learning keeps its m at most the built-in one. Among candidates at one
// address, name and birthday alone cannot tell a twin from one person's
// second record, and learning would otherwise take the twins for true
// pairs and make the very evidence against them count for them.
struct LevelRule {
  Level level;
  std::string_view word;  // as written in dupreview.dec and dupreview.model
  // What the level means, as the reasons of a pair's weights say it: "day
  // and month swapped", "one digit different or two digits swapped".
  std::string_view meaning;
  double m;
  double u;
  double u_same_street = 0;  // unused where the household does not matter
  Level split_from = Level::kBlank;  // kBlank: a level of the first files
  bool tells_apart = false;
};

// Whether a field is weighed by u among the people of one household
// (u_same_street), where its agreement is far less of a coincidence than
// for two records taken at random: never (as for any pair), when the pair
// is at one address, when it is at one address or on one phone (model.h,
// AtOneAddress and OnOnePhone), or when it is so and its names are those
// of two of a family rather than of one person (name.h, NamesOfKin): twins
// share a birthday, a father and his son or one person's two records do
// not.
enum class Household : uint8_t {
  kAsAnyPair,
  kAtOneAddress,
  kAtAddressOrPhone,
  kKinAtAddressOrPhone
};

// Cheap fields are compared first where very many pairs are scored, so
// that most pairs are ruled out before their costly fields are compared.
enum class Cost : uint8_t { kCheap, kCostly };

struct FieldRule {
  Field field;
  std::string_view name;              // in verdicts, reports and the model file
  std::string_view label;             // as the page shows it
  std::span<const LevelRule> levels;  // best first, kBlank left out
  Household household;
  Cost cost;
  // The level of the new record `fresh` against the old record `old`: the
  // first of `levels` that holds, or kBlank. Allocates nothing: this is the
  // inner loop of a run (10^8 pairs).
  Level (*compare)(const Person& fresh, const Person& old);
  // The words of the reasons (explain_words.h). What the field holds, as a
  // sentence names it: "birthday", "town and zip code (line 4 of the
  // address)".
  std::string_view holds;
  // Why a value that is not blank has nothing to compare: "is not a date".
  std::string_view unusable;
  // What people of one household share in this field ("a family name"),
  // where the household matters.
  std::string_view shared_at_home = {};
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_FIELD_RULE_H_

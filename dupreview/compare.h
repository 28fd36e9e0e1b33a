// How alike two people's fields are: for each compared field one level, from
// the exact agreement down to a plain difference, with `blank` where either
// side has nothing to compare (neither agreement nor disagreement).
//
//   name      exact, tokens-swapped ("SMITH BOB" / "BOB SMITH"), nickname
//             (one given name a known short form of the other, or both of
//             one name, the rest agreeing: BOB / ROBERT SMITH), close (the
//             words that differ pair up with a Jaro-Winkler of 0.88 or more
//             each, a middle initial left out on one side at most; or the
//             same letters written as one word or two: MARYANN / MARY ANN),
//             initials ("J SMITH" / "JOHN SMITH", "JOHN A SMITH" / "JOHN
//             SMITH"), shared-word (a word agrees, the others do not:
//             "MARY SMITH" / "JOHN SMITH", as in one household), similar
//             (a word's initial in common and a Jaro-Winkler of 0.80 or
//             more, as written or with the words sorted), different
//   birthday  exact, day-month-swapped, one-digit (one digit changed or two
//             neighbouring ones swapped), year-one-off, different
//   street    exact, close (the whole street Jaro-Winkler >= 0.92 with the
//             same house number or one a digit off), number-close-name (the
//             same house number, the street names Jaro-Winkler >= 0.70),
//             same-name (the same street name, another house number),
//             different
//   phone     all-digits, last7, transposed (one digit changed or two
//             neighbouring ones swapped, over the last ten digits), last4,
//             different; for a registration, the best level of its numbers
//   line2,    exact, close (most of their letter pairs shared), different
//   line4
//
// Each field's levels are listed best first; the first that holds is the
// pair's level. Comparing is the inner loop of a run (10^8 pairs), so it
// allocates nothing and takes the fields as the Person holds them.
#ifndef BBS_DUPREVIEW_COMPARE_H_
#define BBS_DUPREVIEW_COMPARE_H_

#include <array>
#include <cstdint>
#include <optional>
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

// "name", "birthday", "street", "phone", "line2", "line4".
std::string_view FieldName(Field field);
std::optional<Field> FieldNamed(std::string_view name);

enum class Level : uint8_t {
  kBlank,
  kExact,
  kTokensSwapped,
  kNickname,
  kClose,
  kInitials,
  kSharedWord,
  kSimilar,
  kDayMonthSwapped,
  kOneDigit,
  kYearOneOff,
  kAllDigits,
  kLast7,
  kTransposed,
  kLast4,
  kNumberCloseName,
  kSameName,
  kDifferent,
};
inline constexpr int kLevelKinds = int(Level::kDifferent) + 1;

// The names written in verdicts and reports: "blank", "exact",
// "tokens-swapped", "nickname", "close", "initials", "shared-word",
// "similar",
// "day-month-swapped", "one-digit", "year-one-off", "all-digits", "last7",
// "transposed", "last4", "number-close-name", "same-name", "different".
std::string_view LevelName(Level level);
std::optional<Level> LevelNamed(std::string_view name);

// The levels a field can take: kBlank first, then best to worst, ending with
// kDifferent. A level's place in this list is its index (LevelIndex), at
// most kMostLevels - 1.
inline constexpr int kMostLevels = 10;
namespace levels {
inline constexpr std::array kNameLevels = {
    Level::kBlank,      Level::kExact,   Level::kTokensSwapped,
    Level::kNickname,   Level::kClose,   Level::kInitials,
    Level::kSharedWord, Level::kSimilar, Level::kDifferent};
inline constexpr std::array kBirthdayLevels = {
    Level::kBlank,    Level::kExact,      Level::kDayMonthSwapped,
    Level::kOneDigit, Level::kYearOneOff, Level::kDifferent};
inline constexpr std::array kStreetLevels = {
    Level::kBlank,           Level::kExact,    Level::kClose,
    Level::kNumberCloseName, Level::kSameName, Level::kDifferent};
inline constexpr std::array kPhoneLevels = {Level::kBlank, Level::kAllDigits,
                                            Level::kLast7, Level::kTransposed,
                                            Level::kLast4, Level::kDifferent};
inline constexpr std::array kLineLevels = {Level::kBlank, Level::kExact,
                                           Level::kClose, Level::kDifferent};

}  // namespace levels
constexpr std::span<const Level> LevelsOf(Field field) {
  switch (field) {
    case Field::kName:
      return levels::kNameLevels;
    case Field::kBirthday:
      return levels::kBirthdayLevels;
    case Field::kStreet:
      return levels::kStreetLevels;
    case Field::kPhone:
      return levels::kPhoneLevels;
    case Field::kLine2:
    case Field::kLine4:
      return levels::kLineLevels;
  }
  return levels::kLineLevels;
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

// The levels of one pair, a field's level at its Field's place.
struct Comparison {
  std::array<Level, kFieldCount> levels{};

  Level operator[](Field field) const { return levels[size_t(field)]; }
  Level& operator[](Field field) { return levels[size_t(field)]; }
  bool operator==(const Comparison&) const = default;
};

// Compares the new record `fresh` with the old record `old`.
Comparison Compare(const Person& fresh, const Person& old);

// Each field's comparison on its own, for the tests and for explain.
Level CompareNames(std::string_view a, std::string_view b);
Level CompareBirthdays(const Birthday& a, const Birthday& b);
Level CompareStreets(const Person& a, const Person& b);
Level ComparePhones(std::span<const PhoneDigits> a,
                    std::span<const PhoneDigits> b);
Level CompareLines(const LineSketch& a, const LineSketch& b);

// The Jaro-Winkler similarity of two byte strings, 0 to 1 (1 for equal,
// 0 when either is empty), with the usual prefix scale 0.1 over at most four
// bytes. Strings of up to 64 bytes.
double JaroWinkler(std::string_view a, std::string_view b);

// The full name a nickname stands for ("BOB" -> "ROBERT"), or the word
// itself when it is no known nickname. Upper-case words.
std::string_view FullNameOf(std::string_view word);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_COMPARE_H_

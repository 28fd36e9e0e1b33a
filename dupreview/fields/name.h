// The name (user_id), normalised (person.h), compared word by word:
//
//   exact           the same words in the same order
//   tokens-swapped  the same words in another order ("SMITH BOB" / "BOB
//                   SMITH")
//   nickname        one given name a known short form of the other, or both
//                   of one name, the rest agreeing: BOB / ROBERT SMITH
//   close           the words that differ pair up with a Jaro-Winkler of
//                   0.88 or more each, a middle initial left out on one
//                   side at most; or the same letters written as one word
//                   or two: MARYANN / MARY ANN
//   initials        "J SMITH" / "JOHN SMITH", "JOHN A SMITH" / "JOHN SMITH"
//   shared-word     a word agrees, the others do not, and neither of the
//                   two levels below says more: "JOHN A SMITH" / "JOHN B
//                   SMITH"
//   given-name-only the given names are one name (or a nickname of it), the
//                   family names differ: "MARY SMITH" / "MARY JONES", "DOUG
//                   SMITH" / "DOUGLAS JONES", as after a marriage
//   similar         a word's initial in common and a Jaro-Winkler of 0.80 or
//                   more, as written or with the words sorted
//   family-name-only the family names agree, or are one name with a slip
//                   or two in it, the given names plainly differ (no
//                   nickname, initial, beginning or slip of one another or
//                   of a nickname of it): "MARY SMITH" / "JOHN SMITH",
//                   "MARY SMIHT" / "JOHN SMITH", as for twins and other
//                   people of one household
//   other-generation the names would be one person's (any level above
//                   shared-word) but each gives a generation and they
//                   differ: "JOHN SMITH JR" / "JOHN SMITH SR", a father and
//                   his son. One generation left out is no difference.
//   different
//
// People of one household share the family name: at one address or on one
// phone a shared word is no coincidence, and two given names that plainly
// differ are nearly always two people.
#ifndef BBS_DUPREVIEW_FIELDS_NAME_H_
#define BBS_DUPREVIEW_FIELDS_NAME_H_

#include <algorithm>
#include <array>
#include <string_view>

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u, u at one address, the level that held
// the pairs before a level was added, and whether the level tells two
// people apart.
inline constexpr LevelRule kNameLevels[] = {
    {Level::kExact, "exact", "the same name", 0.7995, 0.0000199, 0.02},
    {Level::kTokensSwapped, "tokens-swapped", "the same words in another order",
     0.02, 0.000001, 0.001},
    {Level::kNickname, "nickname", "a nickname and its full name", 0.03,
     0.00001, 0.005},
    {Level::kClose, "close", "the same name spelled a little differently", 0.06,
     0.0002, 0.01},
    {Level::kInitials, "initials",
     "an initial on one side for a name on the other", 0.04, 0.00005, 0.005},
    {Level::kSharedWord, "shared-word", "one word the same, the others not",
     0.0035, 0.001, 0.05},
    {Level::kGivenNameOnly, "given-name-only",
     "the same given name, another family name", 0.006, 0.006, 0.05,
     Level::kSharedWord},
    {Level::kSimilar, "similar", "alike, but not closely", 0.01, 0.002, 0.05},
    {Level::kFamilyNameOnly, "family-name-only",
     "the same family name, a plainly different given name", 0.0005, 0.003, 0.4,
     Level::kSharedWord, true},
    {Level::kOtherGeneration, "other-generation",
     "the same name, but JR and SR (or II and III): father and son", 0.0005,
     0.0000001, 0.005, Level::kExact, true},
    {Level::kDifferent, "different", "different names", 0.03, 0.989729, 0.404},
};

// The words of a normalised name, the first 8 at most.
struct NameWords {
  std::array<std::string_view, 8> words;
  int count = 0;
};
inline NameWords NameWordsOf(std::string_view name) {
  NameWords out;
  size_t at = 0;
  while (at < name.size() && out.count < 8) {
    size_t end = std::min(name.find(' ', at), name.size());
    out.words[size_t(out.count++)] = name.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

// Two normalised names, generations left out.
Level CompareNames(std::string_view a, std::string_view b);

// The full name a nickname stands for ("BOB" -> "ROBERT"), or the word
// itself when it is no known nickname: of several, the first in
// alphabetical order ("AL" -> "ALAN"). Upper-case words. Looked up in a
// hash table: it is asked for every old record.
std::string_view FullNameOf(std::string_view word);

// Whether two names at one level may be those of two of one family who
// could share a birthday, twins, rather than of one person: the family name
// alone agreeing, or a word in common.
constexpr bool NamesOfKin(Level level) {
  return level == Level::kFamilyNameOnly || level == Level::kSharedWord;
}

// Two normalised names with the generations written after them.
Level CompareNames(std::string_view a, Generation a_generation,
                   std::string_view b, Generation b_generation);

inline Level CompareNameFields(const Person& fresh, const Person& old) {
  return CompareNames(fresh.name.view(), fresh.generation, old.name.view(),
                      old.generation);
}

inline constexpr FieldRule kNameRule = {Field::kName,
                                        "name",
                                        "Name",
                                        kNameLevels,
                                        Household::kAtAddressOrPhone,
                                        Cost::kCostly,
                                        CompareNameFields,
                                        "name",
                                        "has no letter or digit",
                                        "a family name"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_NAME_H_

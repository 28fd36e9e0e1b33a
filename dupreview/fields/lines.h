// The second and fourth lines of the mailing address (mail_line2, the city,
// state and zip code in mail_line4; a user's unread fields at offsets 29
// and 95), sketched by their letter pairs (person.h):
//
//   exact
//   close      most of their letter pairs shared (six in ten or more)
//   different
//
// People of one household share both lines: at one address or on one phone
// an agreeing line is no coincidence.
//
// Line 2 where both records hold their own names again (person.h,
// repeats_name) is blank: the name is weighed once, as the name. Where one
// holds its name and the other a town, or the real name behind a handle,
// the lines are compared as they are.
#ifndef BBS_DUPREVIEW_FIELDS_LINES_H_
#define BBS_DUPREVIEW_FIELDS_LINES_H_

#include <bit>

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u, u at one address.
inline constexpr LevelRule kLine2Levels[] = {
    {Level::kExact, "exact", "the same name or town", 0.90, 0.15, 0.9},
    {Level::kClose, "close", "mostly the same letters", 0.05, 0.02, 0.03},
    {Level::kDifferent, "different", "another name or town", 0.05, 0.83, 0.07},
};
inline constexpr LevelRule kLine4Levels[] = {
    {Level::kExact, "exact", "the same town and zip code", 0.90, 0.02, 0.85},
    {Level::kClose, "close", "mostly the same letters", 0.05, 0.08, 0.05},
    {Level::kDifferent, "different", "another town or zip code", 0.05, 0.90,
     0.10},
};

// Most of their letter pairs shared: six in ten or more.
inline Level CompareLines(const LineSketch& a, const LineSketch& b) {
  if (a.blank() || b.blank()) return Level::kBlank;
  if (a.hash == b.hash) return Level::kExact;
  int shared = std::popcount(a.bigrams & b.bigrams);
  int either = std::popcount(a.bigrams | b.bigrams);
  if (either > 0 && shared * 10 >= either * 6) return Level::kClose;
  return Level::kDifferent;
}

inline Level CompareLine2Fields(const Person& fresh, const Person& old) {
  if (fresh.line2.repeats_name && old.line2.repeats_name) return Level::kBlank;
  return CompareLines(fresh.line2, old.line2);
}
inline Level CompareLine4Fields(const Person& fresh, const Person& old) {
  return CompareLines(fresh.line4, old.line4);
}

inline constexpr FieldRule kLine2Rule = {Field::kLine2,
                                         "line2",
                                         "Name or town (line 2)",
                                         kLine2Levels,
                                         Household::kAtAddressOrPhone,
                                         Cost::kCheap,
                                         CompareLine2Fields,
                                         "name or town (line 2 of the address)",
                                         "has no letter or digit",
                                         "the name or town on their letters"};
inline constexpr FieldRule kLine4Rule = {
    Field::kLine4,
    "line4",
    "Town and zip (line 4)",
    kLine4Levels,
    Household::kAtAddressOrPhone,
    Cost::kCheap,
    CompareLine4Fields,
    "town and zip code (line 4 of the address)",
    "has no letter or digit",
    "a town and zip code"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_LINES_H_

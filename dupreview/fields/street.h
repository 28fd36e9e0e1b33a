// The street (street_address), normalised, with its house number and the
// street's name (person.h):
//
//   exact
//   close              the whole street Jaro-Winkler >= 0.92 with the same
//                      house number or one a digit off
//   number-close-name  the same house number, the street names
//                      Jaro-Winkler >= 0.70
//   same-name          the same street name, another house number
//   different
#ifndef BBS_DUPREVIEW_FIELDS_STREET_H_
#define BBS_DUPREVIEW_FIELDS_STREET_H_

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u.
inline constexpr LevelRule kStreetLevels[] = {
    {Level::kExact, "exact", "the same street address", 0.70, 0.0002},
    {Level::kClose, "close",
     "the same street address spelled a little differently", 0.10, 0.0005},
    {Level::kNumberCloseName, "number-close-name",
     "the same house number on a street of a similar name", 0.03, 0.0005},
    {Level::kSameName, "same-name", "the same street, another house number",
     0.02, 0.01},
    {Level::kDifferent, "different", "different streets", 0.15, 0.9888},
};

Level CompareStreets(const Person& a, const Person& b);

inline constexpr FieldRule kStreetRule = {
    Field::kStreet,          "street",      "Street",       kStreetLevels,
    Household::kAsAnyPair,   Cost::kCostly, CompareStreets, "street address",
    "has no letter or digit"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_STREET_H_

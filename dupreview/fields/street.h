// The street (street_address), normalised, with its house number and the
// street's name (person.h; a box's number is its house number, the box its
// street's name):
//
//   exact              the same street in canonical form
//   close              the whole street Jaro-Winkler >= 0.92 with the same
//                      house number or one a digit off (or the same digits:
//                      a box whose word was mistyped), and not another kind
//                      of street (OAK ST against OAK AVE)
//   number-close-name  the same house number, the street names
//                      Jaro-Winkler >= 0.70
//   same-name          the same street name, another house number (another
//                      PO box, another box on one route)
//   different
//
// A street without a street name, only a house number or a unit ("12",
// "#12 A", "APT 4"), is blank: it says nothing of where.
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
    {Level::kSameName, "same-name",
     "the same street or route, another house number or box", 0.02, 0.01},
    {Level::kDifferent, "different", "different streets", 0.15, 0.9888},
};

Level CompareStreets(const Person& a, const Person& b);

inline constexpr FieldRule kStreetRule = {
    Field::kStreet,        "street",      "Street",       kStreetLevels,
    Household::kAsAnyPair, Cost::kCostly, CompareStreets, "street address",
    "has no street name"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_STREET_H_

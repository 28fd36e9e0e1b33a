// The telephone numbers, as digits (person.h): a registration's three, a
// user's phone and stored last four. The best level over the pairs of
// numbers, a blank number left out:
//
//   all-digits
//   last7       the last seven digits
//   transposed  one digit changed or two neighbouring ones swapped, over
//               the last ten digits
//   last4       the last four digits
//   different
//
// A household shares its telephone: at one address an agreeing number is
// no coincidence.
#ifndef BBS_DUPREVIEW_FIELDS_PHONE_H_
#define BBS_DUPREVIEW_FIELDS_PHONE_H_

#include <span>

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u, u at one address.
inline constexpr LevelRule kPhoneLevels[] = {
    {Level::kAllDigits, "all-digits", "the same number", 0.70, 0.00002, 0.6},
    {Level::kLast7, "last7",
     "the same last seven digits (the area code differs or is left out)", 0.12,
     0.00002, 0.05},
    {Level::kTransposed, "transposed",
     "one digit different or two digits swapped", 0.03, 0.0001, 0.01},
    {Level::kLast4, "last4", "only the last four digits the same", 0.01, 0.0002,
     0.01},
    {Level::kDifferent, "different", "different numbers", 0.14, 0.99966, 0.33},
};

Level ComparePhones(std::span<const PhoneDigits> a,
                    std::span<const PhoneDigits> b);

inline Level ComparePhoneFields(const Person& fresh, const Person& old) {
  return ComparePhones(std::span(fresh.phones).first(fresh.phone_count),
                       std::span(old.phones).first(old.phone_count));
}

inline constexpr FieldRule kPhoneRule = {Field::kPhone,
                                         "phone",
                                         "Phone",
                                         kPhoneLevels,
                                         Household::kAtOneAddress,
                                         Cost::kCheap,
                                         ComparePhoneFields,
                                         "phone",
                                         "holds no phone number",
                                         "a phone"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_PHONE_H_

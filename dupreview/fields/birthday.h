// The birthday, read as a date (person.h; a date that is none is blank):
//
//   exact
//   day-month-swapped  03/04/62 / 04/03/62
//   one-digit          one digit changed or two neighbouring ones swapped
//   year-one-off       the same day, a year apart
//   years-close        another date, the years less than ten apart
//   different          the years ten or more apart, whatever the day: no
//                      slip of one person's, as between a father and his
//                      son (two-digit years, so 98 and 03 are five apart)
//
// At one address or on one phone, between two of a family (the family name
// alone agreeing, or less), an agreeing birthday is less of a coincidence
// than for two records taken at random: twins share one, and their other
// fields too.
#ifndef BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_
#define BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u, u at one address, the level that held
// the pairs before a level was added, and whether the level tells two
// people apart.
inline constexpr LevelRule kBirthdayLevels[] = {
    {Level::kExact, "exact", "the same date", 0.88, 0.00005, 0.01},
    {Level::kDayMonthSwapped, "day-month-swapped", "day and month swapped",
     0.02, 0.00002, 0.0002},
    {Level::kOneDigit, "one-digit", "one digit different or two digits swapped",
     0.04, 0.003, 0.005},
    {Level::kYearOneOff, "year-one-off", "the same day, a year apart", 0.02,
     0.0001, 0.001},
    {Level::kYearsClose, "years-close",
     "another date, less than ten years apart", 0.0395, 0.35, 0.35,
     Level::kDifferent},
    {Level::kDifferent, "different", "dates ten years or more apart", 0.0005,
     0.64683, 0.6338, Level::kBlank, true},
};

Level CompareBirthdays(const Birthday& a, const Birthday& b);

inline Level CompareBirthdayFields(const Person& fresh, const Person& old) {
  return CompareBirthdays(fresh.birthday, old.birthday);
}

inline constexpr FieldRule kBirthdayRule = {Field::kBirthday,
                                            "birthday",
                                            "Birthday",
                                            kBirthdayLevels,
                                            Household::kKinAtAddressOrPhone,
                                            Cost::kCheap,
                                            CompareBirthdayFields,
                                            "birthday",
                                            "is not a date",
                                            "a birthday only between twins"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_

// The birthday, read as a date (person.h; a date that is none is blank):
//
//   exact
//   day-month-swapped  03/04/62 / 04/03/62
//   one-digit          one digit changed or two neighbouring ones swapped
//   year-one-off       the same day, a year apart
//   different
#ifndef BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_
#define BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_

#include "dupreview/fields/field_rule.h"

namespace bbs {

// Level, word, its meaning, m, u.
inline constexpr LevelRule kBirthdayLevels[] = {
    {Level::kExact, "exact", "the same date", 0.88, 0.00005},
    {Level::kDayMonthSwapped, "day-month-swapped", "day and month swapped",
     0.02, 0.00002},
    {Level::kOneDigit, "one-digit", "one digit different or two digits swapped",
     0.04, 0.003},
    {Level::kYearOneOff, "year-one-off", "the same day, a year apart", 0.02,
     0.0001},
    {Level::kDifferent, "different", "different dates", 0.04, 0.99683},
};

Level CompareBirthdays(const Birthday& a, const Birthday& b);

inline Level CompareBirthdayFields(const Person& fresh, const Person& old) {
  return CompareBirthdays(fresh.birthday, old.birthday);
}

inline constexpr FieldRule kBirthdayRule = {Field::kBirthday,
                                            "birthday",
                                            "Birthday",
                                            kBirthdayLevels,
                                            Household::kAsAnyPair,
                                            Cost::kCheap,
                                            CompareBirthdayFields,
                                            "birthday",
                                            "is not a date"};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_BIRTHDAY_H_

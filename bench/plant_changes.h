// The changes a person or a typist makes between two records of one person,
// for the planted-truth boards (bench/plantboard.cc).
//
// A copy of a person is changed at one of two levels:
//
//   light  exactly one change, drawn from the catalogue below.
//   heavy  first each of birthday, street, phone, line 2 and line 4 that is
//          not blank already is left blank with probability 0.05 (on its
//          own, not counted as a change); then exactly three changes are
//          drawn, at most two in one field and each kind at most once
//          (a record whose fields but the name are all blank takes what
//          it can).
//
// The catalogue: a field is drawn with the weights name 30, birthday 20,
// phone 20, street 20, line2 5, line4 5, then one of its kinds with equal
// chance. A kind that cannot apply (a nickname for a name without one, a
// day and month swapped when the day is over 12 or equal to the month, any
// change to a blank field, a blank on a field already changed) is drawn
// again.
//
//   name      key-typo (a letter replaced by a key beside it),
//             dropped-letter, doubled-letter, swapped-letters (two
//             adjacent letters), names-swapped ("SMITH JOHN" or
//             "SMITH, JOHN"), nickname (WILLIAM <-> BILL), case-punctuation
//             ("John Smith", "john smith", "JOHN Q. SMITH", "OBRIEN")
//   birthday  swapped-digits (within MM, DD or YY), digit-typo (a digit
//             one key off), day-month-swapped, year-one-off, blank,
//             punctuation (M/D/YY, MM-DD-YY)
//   phone     swapped-digits, digit-typo, new-phone (another number in the
//             same area code; the street kept), blank, punctuation (another
//             of the typing styles, some without the area code)
//   street    name-typo (one of key-typo, dropped, doubled or swapped
//             letters), number-typo (a digit one key off or two swapped),
//             abbreviation (ST <-> STREET, AVE <-> AVENUE, ...), new-street
//             (another address in the same city; the phone kept), blank,
//             case-punctuation
//   line2     case-punctuation, blank          (city and state)
//   line4     digit-typo, blank                (zip code)
#ifndef BBS_BENCH_PLANT_CHANGES_H_
#define BBS_BENCH_PLANT_CHANGES_H_

#include <string>

#include "bench/board_random.h"
#include "bench/plant_people.h"

namespace bbs {

enum class Level { kLight, kHeavy };

// The text of a person's compared fields, as typed into a record.
struct PlantedFields {
  std::string name, birthday, street, phone, line2, line4;
};

PlantedFields FieldsOf(const PlantedPerson& p);

struct ChangedCopy {
  PlantedFields fields;
  PlantedPerson person;  // the pieces after the changes that act on them
  // The changes made, "field:kind" joined by ';', e.g.
  // "name:nickname;birthday:year-one-off".
  std::string changes;
};

// A copy of `p` changed at `level`; `people` supplies new streets and
// telephone numbers.
ChangedCopy ChangedCopyOf(const PlantedPerson& p, Level level, People& people,
                          Random& random);

}  // namespace bbs

#endif  // BBS_BENCH_PLANT_CHANGES_H_

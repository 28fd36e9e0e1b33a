// The changes a person or a typist makes between two records of one person,
// for the planted-truth boards (bench/plantboard.cc).
//
// A later record of a person is the person's pieces after one life event
// (bench/plant_mix.h), drawn from the kinds below, with the slips of the
// mix on top: first each of birthday, street, phone, line 2 and line 4
// that is not blank already is left blank with the mix's chance
// (`extra-blank`), then its number of further changes of any kind but a
// life event's. A junior's or senior's JR or SR is typed one time in three
// the other way (`suffix-typed`, `suffix-dropped`). Each kind is made at
// most once, at most two in one field; a blanked field takes no other
// change, a blank field none but a move or a new number.
//
// The events: restyled (one kind of the style class), typo (one slip),
// typos (two or three), typos-everywhere (a slip in each of name,
// birthday, phone and street that is not blank, and one in two a zip
// digit), nickname, initials, blanks (one field, one in three two),
// new-phone, moved (street, phone and zip code; the city too two times in
// five), married (a new family name; moved as well three times in five).
//
// The kinds, by field (slip, style, blank or life):
//
//   name      slip: key-typo (a letter replaced by a key beside it),
//             dropped-letter, doubled-letter, swapped-letters (two adjacent
//             letters); style: names-swapped ("SMITH JOHN" or "SMITH,
//             JOHN"), case-punctuation ("John Smith", "JOHN Q. SMITH",
//             "OBRIEN"); life: nickname (WILLIAM <-> BILL), initials
//             ("J SMITH", the middle initial dropped or added), married
//   birthday  slip: swapped-digits (within MM, DD or YY), digit-typo (a
//             digit one key off), day-month-swapped, year-one-off; blank;
//             style: punctuation (M/D/YY, MM-DD-YY)
//   phone     slip: swapped-digits, digit-typo; life: new-phone (another
//             number in the same area code); blank; style: punctuation
//             (another typing style, some without the area code)
//   street    slip: name-typo (a key typo, a dropped, doubled or swapped
//             letter), number-typo (a digit one key off or two swapped);
//             style: abbreviation (ST <-> STREET, N <-> NORTH),
//             case-punctuation; life: moved; blank
//   line2     style: case-punctuation; blank
//   line4     slip: digit-typo (in the zip code); blank
#ifndef BBS_BENCH_PLANT_CHANGES_H_
#define BBS_BENCH_PLANT_CHANGES_H_

#include <string>

#include "bench/board_random.h"
#include "bench/plant_mix.h"
#include "bench/plant_people.h"

namespace bbs {

// The slips on top of an event (Mix::extra_blank, Mix::extra_slips).
struct CopyNoise {
  double extra_blank = 0;
  double extra_slips = 0;
};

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

// A later record of `p` after `event`, into `copy`; false where the event
// cannot happen to `p` (a nickname for a name that has none, a marriage for
// a handle). `people` supplies new streets, numbers and family names.
bool ChangedCopyOf(const PlantedPerson& p, Event event, const CopyNoise& noise,
                   People& people, Random& random, ChangedCopy& copy);

}  // namespace bbs

#endif  // BBS_BENCH_PLANT_CHANGES_H_

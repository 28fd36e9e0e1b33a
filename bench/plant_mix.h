// The named mixes of the planted-truth boards (bench/plantboard.cc): how
// many of the people are look-alikes of another (household members, twins,
// fathers and sons of one name, namesakes), how many come back and how
// often, and which life events and slips the later records of one person
// carry. A mix is a setting of the bench, so that a model can be measured
// on mixes and seeds it was not tuned on.
#ifndef BBS_BENCH_PLANT_MIX_H_
#define BBS_BENCH_PLANT_MIX_H_

#include <string_view>

namespace bbs {

// What a later record of one person went through (bench/plant_changes.h
// makes each).
enum class Event {
  kRestyled,         // the same text typed another way
  kTypo,             // one slip in one field
  kTypos,            // two or three slips, in any fields
  kTyposEverywhere,  // one slip in each of name, birthday, phone, street
  kNickname,         // WILLIAM <-> BILL
  kInitials,         // J SMITH, a middle initial dropped or added
  kBlanks,           // one or two fields left blank
  kNewPhone,         // another number, the same address
  kMoved,            // new street, telephone and zip code together
  kMarried,          // a new family name, often with a move
};
constexpr int kEventCount = 10;
const char* EventName(Event event);

// A user drawn beside an existing one who is someone else.
enum class LookAlike { kNone, kHousehold, kTwin, kJuniorSenior, kNamesake };
const char* LookAlikeName(LookAlike kind);

struct Mix {
  const char* name;
  const char* summary;  // one line for the usage text
  // Of the users, the share drawn beside an earlier one as each look-alike.
  double household, twin, junior_senior, namesake;
  // Of the users, the share whose line 2 holds their full name again and
  // line 4 the town with the zip code (else line 2 is the city and state,
  // line 4 the zip code).
  double full_name_lines;
  // Of the records of userid.dta, the share that are later records of a
  // person already there; each such person has 1, 2 or 3 of them with the
  // given weights.
  double later_records;
  double extra_records[3];
  // Of the registrations (and of userid.dup's records): existing users back
  // again, and look-alikes of existing users; of those back again, the
  // share drawn among the users who already have several records.
  double returning, look_alikes, returning_several;
  // The events of a later record, in the order of Event.
  double events[kEventCount];
  // Slips on top of the event: each field blanked with this chance, then
  // this many slips (the fraction is the chance of one more).
  double extra_blank;
  double extra_slips;
};

// The mixes by name; nullptr for an unknown one.
const Mix* MixNamed(std::string_view name);
// The names, separated by '|', for a usage text.
const char* MixNames();

}  // namespace bbs

#endif  // BBS_BENCH_PLANT_MIX_H_

/*
 * Keeps the named settings for planted boards in one constant table and turns events, look-alikes
 * and mix names into text or table entries. MixNamed searches the table and hands out a pointer
 * into it, while MixNames lists the same names in one string, so the spellings in both must agree.
 * The numbers in an entry are given by position and have to follow the members of Mix.
 */
#include "bench/plant_mix.h"

namespace bbs {
namespace {

// Events, in the order of Event:
//   restyled typo typos everywhere nickname initials blanks new-phone
//   moved married
const Mix kMixes[] = {
    {"light",
     "one small change a later record, few look-alikes",
     0.10,
     0.004,
     0.006,
     0.006,
     0.10,
     1.0 / 75,
     {0.90, 0.08, 0.02},
     0.30,
     0.10,
     0.10,
     {20, 50, 0, 0, 8, 4, 10, 3, 3, 2},
     0,
     0},
    {"heavy",
     "several slips on top of each event, many moves and blanks",
     0.125,
     0.005,
     0.008,
     0.008,
     0.20,
     0.02,
     {0.70, 0.20, 0.10},
     0.30,
     0.10,
     0.20,
     {5, 10, 20, 20, 8, 6, 10, 4, 12, 5},
     0.05,
     1.0},
    {"realistic",
     "a board as its users type it: mostly retyped or one slip, a move in "
     "eight, households and look-alikes",
     0.15,
     0.006,
     0.010,
     0.010,
     0.35,
     0.03,
     {0.75, 0.18, 0.07},
     0.30,
     0.12,
     0.15,
     {25, 22, 8, 4, 7, 4, 8, 5, 12, 5},
     0.02,
     0.3},
    {"movers",
     "most later records after a move or a marriage",
     0.12,
     0.005,
     0.008,
     0.008,
     0.25,
     0.03,
     {0.75, 0.18, 0.07},
     0.30,
     0.10,
     0.15,
     {10, 10, 0, 0, 3, 2, 0, 10, 45, 25},
     0.02,
     0.3},
    {"lookalikes",
     "a quarter of the users beside a relative or namesake, many twins",
     0.25,
     0.02,
     0.03,
     0.03,
     0.30,
     0.03,
     {0.75, 0.18, 0.07},
     0.25,
     0.25,
     0.15,
     {25, 22, 8, 4, 7, 4, 8, 5, 12, 5},
     0.02,
     0.3},
};

}  // namespace

const char* EventName(Event event) {
  // Indexed by the value of Event, so a new event needs its name at the same place; a missing one
  // would leave a null pointer at the end.
  static const char* const kNames[kEventCount] = {
      "restyled", "typo",     "typos",  "typos-everywhere",
      "nickname", "initials", "blanks", "new-phone",
      "moved",    "married"};
  return kNames[int(event)];
}

const char* LookAlikeName(LookAlike kind) {
  switch (kind) {
    case LookAlike::kHousehold:
      return "household";
    case LookAlike::kTwin:
      return "twin";
    case LookAlike::kJuniorSenior:
      return "junior-senior";
    case LookAlike::kNamesake:
      return "namesake";
    case LookAlike::kNone:
      // Leaves the switch for the final return, which also serves a value outside the enum.
      break;
  }
  return "none";
}

// The match is exact, case included. The pointer stays valid for the whole run, and null means
// that no mix has the name.
const Mix* MixNamed(std::string_view name) {
  for (const Mix& mix : kMixes) {
    if (name == mix.name) return &mix;
  }
  return nullptr;
}

// Written out by hand, so a mix added to kMixes has to be added here too.
const char* MixNames() { return "light|heavy|realistic|movers|lookalikes"; }

}  // namespace bbs

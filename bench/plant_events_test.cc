// The planted boards' labels say what the records hold: each life event
// changes the fields it names and no others of its own, and each look-alike
// shares what its kind shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "bench/board_random.h"
#include "bench/plant_changes.h"
#include "bench/plant_mix.h"
#include "bench/plant_people.h"

namespace bbs {
namespace {

// A person with every field filled and a nickname to go by.
PlantedPerson FullPerson(People& people, Random& random) {
  // Draws people until one has a family name, a street suffix (so no box) and a given name with
  // another form. The blank flags are cleared by hand, so they do not limit the draw.
  for (;;) {
    PlantedPerson p = people.NewPerson();
    p.birthday_blank = p.street_blank = p.phone_blank = false;
    p.line2_blank = p.line4_blank = false;
    if (!p.family.empty() && p.suffix >= 0 &&
        !OtherFormOfName(p.given, random).empty()) {
      return p;
    }
  }
}

// The flags are compared for equality, so a false demands that the text is unchanged and not
// merely that it may be.
struct EventCase {
  Event event;
  // Which texts differ from the person's: name, birthday, street, phone.
  bool name, birthday, street, phone;
};

TEST(PlantEvents, EachEventChangesItsFields) {
  const EventCase kCases[] = {
      {Event::kNickname, true, false, false, false},
      {Event::kInitials, true, false, false, false},
      {Event::kNewPhone, false, false, false, true},
      {Event::kMoved, false, false, true, true},
      {Event::kTyposEverywhere, true, true, true, true},
  };
  // The default CopyNoise is zero, so any difference comes from the event. The toggle of a typed
  // generation suffix does not depend on the noise, but it touches only people who have a
  // generation.
  Random random(7);
  People people(random, 0.0);
  for (const EventCase& c : kCases) {
    SCOPED_TRACE(EventName(c.event));
    for (int i = 0; i < 200; ++i) {
      PlantedPerson p = FullPerson(people, random);
      PlantedFields before = FieldsOf(p);
      ChangedCopy copy;
      // An assertion, since the comparisons below mean nothing for a copy that was not made.
      ASSERT_TRUE(ChangedCopyOf(p, c.event, CopyNoise{}, people, random, copy));
      EXPECT_EQ(copy.fields.name != before.name, c.name) << copy.changes;
      EXPECT_EQ(copy.fields.birthday != before.birthday, c.birthday)
          << copy.changes;
      // Moving counts as a phone change too, as the table above says.
      EXPECT_EQ(copy.fields.phone != before.phone, c.phone) << copy.changes;
      // A new street may by chance be typed as the old one.
      if (c.event != Event::kMoved) {
        EXPECT_EQ(copy.fields.street != before.street, c.street)
            << copy.changes;
      }
    }
  }
}

TEST(PlantEvents, AMarriageChangesTheFamilyNameAndAMoveTheZipCode) {
  Random random(11);
  People people(random, 0.0);
  int moved_zip = 0, moves = 0;
  for (int i = 0; i < 300; ++i) {
    PlantedPerson p = FullPerson(people, random);
    ChangedCopy married, moved;
    // A marriage may bring a move with it, so only the two parts of the name are checked here.
    ASSERT_TRUE(ChangedCopyOf(p, Event::kMarried, CopyNoise{}, people, random,
                              married));
    EXPECT_NE(married.person.family, p.family);
    EXPECT_EQ(married.person.given, p.given);
    ASSERT_TRUE(
        ChangedCopyOf(p, Event::kMoved, CopyNoise{}, people, random, moved));
    ++moves;
    // The comparison adds 1 or 0. With 300 moves the bound below is 225, so at least 226 must
    // change the zip code.
    moved_zip += moved.person.zip != p.zip;
  }
  // Only a town of one zip code keeps it.
  EXPECT_GT(moved_zip, moves * 3 / 4);
}

TEST(PlantEvents, AHandleNeitherMarriesNorGoesByANickname) {
  Random random(3);
  People people(random, 0.0);
  PlantedPerson p = FullPerson(people, random);
  // An empty family name is what makes a handle for ChangeName; the given name holds all of it.
  p.given = "DARK KNIGHT";
  p.family.clear();
  p.middle.clear();
  for (Event event : {Event::kMarried, Event::kNickname}) {
    ChangedCopy copy;
    // Both events are refused on each attempt, so the call returns false only after its retries
    // have run out.
    EXPECT_FALSE(ChangedCopyOf(p, event, CopyNoise{}, people, random, copy))
        << EventName(event);
  }
}

TEST(PlantLookAlikes, EachSharesWhatItsKindShares) {
  Random random(5);
  People people(random, 0.5);
  for (int i = 0; i < 300; ++i) {
    PlantedPerson p = FullPerson(people, random);
    p.female = false;
    PlantedPerson twin = people.Twin(p);
    EXPECT_EQ(twin.family, p.family);
    EXPECT_NE(twin.given, p.given);
    // Tied into one comparison, so the whole date has to match; the tie below does the same for
    // phone, address and household.
    EXPECT_EQ(std::tie(twin.year, twin.month, twin.day),
              std::tie(p.year, p.month, p.day));
    EXPECT_EQ(std::tie(twin.area, twin.exchange, twin.line, twin.street,
                       twin.house, twin.zip, twin.household),
              std::tie(p.area, p.exchange, p.line, p.street, p.house, p.zip,
                       p.household));

    PlantedPerson junior = people.JuniorOrSenior(p);
    EXPECT_EQ(junior.given, p.given);
    EXPECT_EQ(junior.family, p.family);
    // The relative may be older or younger, so the gap is taken without its sign: 1950 beside 1928
    // gives 22.
    EXPECT_GE(std::abs(junior.year - p.year), 20);
    EXPECT_FALSE(junior.generation.empty());
    // Adds to the line above when the person has a generation already: the two must then differ.
    EXPECT_NE(junior.generation, p.generation);

    PlantedPerson namesake = people.Namesake(p);
    EXPECT_EQ(namesake.given, p.given);
    EXPECT_EQ(namesake.family, p.family);
    // A namesake shares the name but belongs to another household; nothing is asked of birthday or
    // address.
    EXPECT_NE(namesake.household, p.household);
  }
}

TEST(PlantMixes, EveryNamedMixIsFound) {
  std::string names = MixNames();
  size_t start = 0;
  int found = 0;
  // With <= an empty last piece is looked up too, so a list that ends in '|' fails. For
  // "light|heavy" the pieces start at 0 and 6; after the last one start is size + 1 and the loop
  // ends.
  while (start <= names.size()) {
    size_t end = names.find('|', start);
    if (end == std::string::npos) end = names.size();
    const Mix* mix = MixNamed(names.substr(start, end - start));
    ASSERT_NE(mix, nullptr) << names.substr(start, end - start);
    ++found;
    start = end + 1;
  }
  EXPECT_GE(found, 3);
  // Shows that the lookup can fail, without which the checks in the loop would prove little.
  EXPECT_EQ(MixNamed("nonesuch"), nullptr);
}

}  // namespace
}  // namespace bbs

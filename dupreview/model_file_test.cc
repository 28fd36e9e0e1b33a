/*
 * Tests the model file's writer and reader against each other and against text written by hand.
 * Models start from the built-in parameters, have a few values altered, and go through
 * ModelFileText and ReadModelFile, so that the reader's checks and clamping run on them. Edits to
 * a column move probability between levels, because a column that no longer adds up to 1 would be
 * refused before it is clamped. Refusals are checked by searching the failure's words, and the
 * text of an older section shows how levels that it lacks are filled in.
 */
#include "dupreview/model_file.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "testing/weights_in_order.h"

namespace bbs {
namespace {

// Turns a refusal into text to search: message, a blank, then the place. A text that reads without
// trouble gives "(no failure)", which holds none of the expected words, so the caller's check
// fails.
std::string PlaceOf(std::string_view text) {
  try {
    ReadModelFile(text, "dupreview.model");
  } catch (const Failure& failure) {
    return failure.message + " " + failure.place;
  }
  return "(no failure)";
}

// Leaves [users] empty, which the round trip and the missing-section test rely on.
ModelFile TwoSections() {
  ModelFile file;
  ModelParameters model = DefaultParameters();
  model.matches_per_record = 0.0123;
  model.candidates = 912345;
  model.candidate_match_share = 0.0021;
  model.iterations = 37;
  // A u at one address of its own, one value small enough to be written
  // with an exponent; the levels still add up to 1 and stay in order.
  std::array<double, kMostLevels>& same = model[Field::kPhone].u_same_street;
  // Index 5 takes what index 1 gives up, and must do so before same[1] is overwritten. 0.0000123
  // is below 1e-4, where %.9g turns to an exponent: 1.23e-05.
  same[5] += same[1] - 0.0000123;
  same[1] = 0.0000123;
  file[Pairing::kDefault] = ModelSection{model, "2026-12-24"};
  file[Pairing::kWithin] = ModelSection{DefaultParameters(), "2026-12-23"};
  return file;
}

TEST(ModelFileTest, WhatIsWrittenReadsBack) {
  ModelFile file = TwoSections();
  std::string text = ModelFileText(file);
  EXPECT_EQ(text.find("[users]"), std::string::npos);
  // Pins the start of the built-in m of name exact; TheReaderIsStrict replaces this same string
  // and needs it in the text.
  EXPECT_NE(text.find("\nname exact m 0.7995"), std::string::npos);
  ModelFile back = ReadModelFile(text, "dupreview.model");
  EXPECT_FALSE(back[Pairing::kUsers]);
  ASSERT_TRUE(back[Pairing::kDefault]);
  const ModelParameters& a = file[Pairing::kDefault]->model;
  const ModelParameters& b = back[Pairing::kDefault]->model;
  EXPECT_EQ(back[Pairing::kDefault]->date, "2026-12-24");
  // 0.0123 has fewer than nine digits, so it comes back exactly; the probabilities below may be
  // rounded, by up to 5e-9 of their value, which is within the 1e-8 allowed.
  EXPECT_DOUBLE_EQ(b.matches_per_record, a.matches_per_record);
  EXPECT_EQ(b.candidates, a.candidates);
  EXPECT_EQ(b.iterations, a.iterations);
  for (Field field : kFields) {
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      EXPECT_NEAR(b[field].m[i], a[field].m[i], 1e-8 * a[field].m[i]);
      EXPECT_NEAR(b[field].u[i], a[field].u[i], 1e-8 * a[field].u[i]);
      EXPECT_NEAR(b[field].u_same_street[i], a[field].u_same_street[i],
                  1e-8 * a[field].u_same_street[i]);
    }
  }
  EXPECT_EQ(ModelFor(back, Pairing::kWithin, "x").source, ModelSource::kFile);
  EXPECT_EQ(ModelFileText(back), text);
}

// Moves `share` of column `p` of `field` from level `from` to level `to`.
void Move(std::array<double, kMostLevels>& p, Field field, Level from, Level to,
          double share) {
  p[size_t(LevelIndex(field, from))] -= share;
  p[size_t(LevelIndex(field, to))] += share;
}

// Files a person may have edited, or a model learned where one level was
// hardly seen: each is read, kept in order and said to be clamped.
TEST(ModelFileTest, HostileWeightsAreClampedWhenRead) {
  struct Case {
    std::string_view what;
    void (*edit)(ModelParameters&);
  } cases[] = {
      {"tokens-swapped far above exact",
       [](ModelParameters& m) {
         FieldParameters& name = m[Field::kName];
         double u =
             name.u[size_t(LevelIndex(Field::kName, Level::kTokensSwapped))];
         // Leaves tokens-swapped next to no u while its m stays, so m over u shoots up past that
         // of exact.
         Move(name.u, Field::kName, Level::kTokensSwapped, Level::kDifferent,
              u - 1e-300);
       }},
      {"a u of 0",
       [](ModelParameters& m) {
         FieldParameters& phone = m[Field::kPhone];
         double u = phone.u[size_t(LevelIndex(Field::kPhone, Level::kLast7))];
         // Takes the whole u, so the file says "u 0", which Entry lets through although it refuses
         // an m of 0.
         Move(phone.u, Field::kPhone, Level::kLast7, Level::kDifferent, u);
       }},
      {"one digit off above exact",
       [](ModelParameters& m) {
         // With 0.3 more u, exact is common among random pairs and counts for less than a birthday
         // one digit off.
         Move(m[Field::kBirthday].u, Field::kBirthday, Level::kDifferent,
              Level::kExact, 0.3);
       }},
      {"a different that adds weight",
       [](ModelParameters& m) {
         Move(m[Field::kLine4].u, Field::kLine4, Level::kDifferent,
              Level::kExact,
              m[Field::kLine4]
                      .u[size_t(LevelIndex(Field::kLine4, Level::kDifferent))] -
                  0.001);
       }},
      {"m above u on different at one address",
       [](ModelParameters& m) {
         FieldParameters& phone = m[Field::kPhone];
         Move(phone.u_same_street, Field::kPhone, Level::kDifferent,
              Level::kAllDigits,
              phone.u_same_street[size_t(
                  LevelIndex(Field::kPhone, Level::kDifferent))] -
                  0.01);
       }},
      {"a move weighed far above the fields left blank",
       [](ModelParameters& m) {
         Comparison moved;
         moved.levels.fill(Level::kDifferent);
         // The address corrections are outside the m and u columns, so no sum changes; 40 bits are
         // read as they stand and brought within bounds by KeepInOrder.
         m.address[size_t(BlockStateOf(moved))] = 40;
       }},
      {"a zip code that differs adding weight through the block",
       [](ModelParameters& m) {
         Comparison c;
         c[Field::kStreet] = c[Field::kLine4] = Level::kDifferent;
         m.address[size_t(BlockStateOf(c))] = 9;
       }},
  };
  for (const Case& c : cases) {
    ModelFile file;
    ModelParameters model = DefaultParameters();
    c.edit(model);
    // Checks the edit itself: the model must be out of order before the trip, or being in order
    // after it would prove nothing.
    EXPECT_NE(OutOfOrder(model), "") << c.what;
    file[Pairing::kDefault] = ModelSection{model, "2026-12-24"};
    ModelParameters back = ModelFor(ReadModelFile(ModelFileText(file), "m"),
                                    Pairing::kDefault, "m");
    EXPECT_EQ(OutOfOrder(back), "") << c.what;
    EXPECT_GT(back.clamped, 0) << c.what;
    // What is clamped is written as it reads: the same again.
    ModelFile again;
    again[Pairing::kDefault] = ModelSection{back, "2026-12-24"};
    // No weight may need clamping the second time, even after rounding to nine digits: a clamped
    // model that is written and read must settle.
    EXPECT_EQ(ModelFor(ReadModelFile(ModelFileText(again), "m"),
                       Pairing::kDefault, "m")
                  .clamped,
              0)
        << c.what;
  }
}

TEST(ModelFileTest, ANightWithoutTheSectionIsAFailure) {
  // The reader gets the name "m" and ModelFor gets "old.model": the failure has to carry the
  // latter. It has no line number, as the lack shows up after reading.
  ModelFile file = ReadModelFile(ModelFileText(TwoSections()), "m");
  try {
    ModelFor(file, Pairing::kUsers, "old.model");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.place, "reading old.model: no [users] section");
  }
}

// A section as written before the name's levels given-name-only,
// family-name-only and other-generation and the birthday's years-close
// were split out of shared-word, exact and different.
constexpr std::string_view kOlderSection =
    "# dupreview model\n"
    "[default]\n"
    "date 2026-12-25\n"
    "matches_per_record 0.339740039\n"
    "candidates 101239\n"
    "candidate_match_share 0.00503373263\n"
    "iterations 245\n"
    "name exact m 0.508582337 u 9.99599999e-05 u_same_street 0.00591966173\n"
    "name tokens-swapped m 0.0447110471 u 4.98747642e-10 u_same_street "
    "1.40944327e-05\n"
    "name nickname m 0.0550659062 u 3.74862468e-05 u_same_street "
    "7.04721635e-05\n"
    "name close m 0.26442607 u 7.50622683e-05 u_same_street 0.000140944327\n"
    "name initials m 0.089490777 u 5.49974511e-05 u_same_street "
    "0.000775193798\n"
    "name shared-word m 0.0374191559 u 0.0237631084 u_same_street 0.162085976\n"
    "name similar m 6.86279122e-05 u 0.00213243178 u_same_street "
    "0.00352360817\n"
    "name different m 0.000236078436 u 0.973836953 u_same_street 0.827470049\n"
    "birthday exact m 0.851958988 u 7.80329562e-05\n"
    "birthday day-month-swapped m 0.0310281639 u 1.34600797e-05\n"
    "birthday one-digit m 0.112226245 u 0.00210777747\n"
    "birthday year-one-off m 0.00401359334 u 5.43352539e-06\n"
    "birthday different m 0.000773009833 u 0.997795296\n"
    "street exact m 0.756480809 u 2.63881369e-05\n"
    "street close m 0.237471351 u 0.000696762459\n"
    "street number-close-name m 0.000244815826 u 0.000144819357\n"
    "street same-name m 0.000163210551 u 0.00274394571\n"
    "street different m 0.00563981331 u 0.996388084\n"
    "phone all-digits m 0.705591679 u 1.31956806e-05 u_same_street "
    "0.130898021\n"
    "phone last7 m 0.0718087399 u 5.28460108e-06 u_same_street 0.0220700152\n"
    "phone transposed m 0.17519 u 1.06008465e-05 u_same_street 0.00547945205\n"
    "phone last4 m 8.33048027e-05 u 9.24014082e-05 u_same_street "
    "0.000152207002\n"
    "phone different m 0.0473262767 u 0.999878517 u_same_street 0.841400304\n"
    "line2 exact m 0.999156333 u 0.135611667 u_same_street 0.868852459\n"
    "line2 close m 0.00042183019 u 0.00147086262 u_same_street 0.00140515222\n"
    "line2 different m 0.000421836882 u 0.86291747 u_same_street 0.129742389\n"
    "line4 exact m 0.931354954 u 0.0136160122 u_same_street 0.494033413\n"
    "line4 close m 0.0470370049 u 0.0709037301 u_same_street 0.431980907\n"
    "line4 different m 0.0216080407 u 0.915480258 u_same_street 0.0739856802\n";

double Sum(const std::array<double, kMostLevels>& p,
           std::initializer_list<Level> levels, Field field) {
  double sum = 0;
  for (Level level : levels) sum += p[size_t(LevelIndex(field, level))];
  return sum;
}

// An older file, written before levels were split out, reads: each split
// level shares its older level's u out in the proportion of the built-in
// values, and the whole is then kept in order as any file is (which may
// pool m of neighbouring levels).
TEST(ModelFileTest, AnOlderFileSharesOutTheLevelsSplitSince) {
  ModelFile file = ReadModelFile(kOlderSection, "dupreview.model");
  ASSERT_TRUE(file[Pairing::kDefault]);
  const ModelParameters& read = file[Pairing::kDefault]->model;
  const ModelParameters builtin = DefaultParameters();
  struct Split {
    Field field;
    Level was;
    std::initializer_list<Level> now;
    double u;  // the older level's, as written above
  } splits[] = {
      {Field::kName,
       Level::kSharedWord,
       {Level::kSharedWord, Level::kGivenNameOnly, Level::kFamilyNameOnly},
       0.0237631084},
      {Field::kName,
       Level::kExact,
       {Level::kExact, Level::kOtherGeneration},
       9.99599999e-05},
      {Field::kBirthday,
       Level::kDifferent,
       {Level::kYearsClose, Level::kDifferent},
       0.997795296},
  };
  for (const Split& split : splits) {
    const FieldParameters& f = read[split.field];
    const FieldParameters& b = builtin[split.field];
    // The shares add up to what the file gave, such as 0.0237631084 for shared-word and the two
    // name levels split from it.
    EXPECT_NEAR(Sum(f.u, split.now, split.field), split.u, 1e-9);
    for (Level level : split.now) {
      size_t i = size_t(LevelIndex(split.field, level));
      EXPECT_GT(f.m[i], 0) << LevelName(level);
      // Both sides are a level's part of its group: its share of the u read against its share of
      // the built-in u.
      EXPECT_NEAR(f.u[i] / split.u, b.u[i] / Sum(b.u, split.now, split.field),
                  1e-6)
          << LevelName(level);
    }
  }
  EXPECT_EQ(OutOfOrder(read), "");
  // Written again, it holds every level and reads back the same.
  ModelFile again = ReadModelFile(ModelFileText(file), "dupreview.model");
  EXPECT_EQ(ModelFileText(again), ModelFileText(file));
}

TEST(ModelFileTest, ALevelSplitOutIsGivenWithItsSiblingsOrNotAtAll) {
  std::string text(kOlderSection);
  // Lands in [default], the last section open. With one sibling given, ShareOutSplitLevels leaves
  // the group of shared-word alone, while other-generation is still shared out from exact. The
  // extra 0.01 would also upset the sums, but Finish looks for a field's missing levels first.
  text += "name given-name-only m 0.01 u 0.01 u_same_street 0.01\n";
  std::string failure = PlaceOf(text);
  EXPECT_NE(failure.find("the section has no name family-name-only"),
            std::string::npos)
      << failure;
}

TEST(ModelFileTest, TheReaderIsStrict) {
  const std::string good = ModelFileText(TwoSections());
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    // Finds the first match, so a string that is in both sections is changed in [default], which
    // is written first. The EXPECT names a string that the built-in values no longer produce,
    // before replace throws on npos.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Some cases pass one check to reach the next. "24/12/2026" has the right ten characters and
  // fails on the dashes; last4 is a level, but not one of name; an m of 0.6995 leaves the sum 0.1
  // short, against 1e-4 allowed; and "v" gives the longer message for fields that depend on the
  // street, of which only the start is searched for.
  struct Case {
    std::string text, failure;
  } cases[] = {
      {"", "line 1: not a dupreview model (the file is empty)"},
      {"\x1b[2J binary", "line 1: not a dupreview model"},
      {"# dupreview model\n", "line 1: no section"},
      {"# dupreview model\nname exact m 1 u 1\n",
       "line 2: a line before the first section"},
      {replaced("[within]", "[sideways]"), "no such pairing: [sideways]"},
      {replaced("[within]", "[default]"), "a second [default] section"},
      {replaced("date 2026-12-24", "date 24/12/2026"),
       "date is not YYYY-MM-DD"},
      {replaced("matches_per_record 0.0123", "matches_per_record lots"),
       "matches_per_record is not a number: lots"},
      {replaced("iterations 37\n", ""), "the section has no iterations"},
      {replaced("name exact m 0.7995", "name exact m 1.7995"),
       "m is not above 0 and at most 1"},
      {replaced("name exact m", "name last4 m"), "name has no level last4"},
      {replaced("name close m", "name exact m"), "a second name exact"},
      {replaced("\nname close m", "\nnome close m"),
       "no such field or setting: nome"},
      {replaced("name exact m 0.7995", "name exact m 0.6995"),
       "m or u of name do not add up to 1"},
      {replaced("name exact m 0.7995 u", "name exact m 0.7995 v"),
       "a level line is FIELD LEVEL m M u U"},
      {replaced("date", "da\x01te"), "a byte that is not printable text"},
  };
  for (const Case& c : cases) {
    std::string failure = PlaceOf(c.text);
    EXPECT_NE(failure.find(c.failure), std::string::npos)
        << failure << "\nwanted: " << c.failure;
    // rfind with 0 as its start matches at the beginning or not at all, so this tests the prefix.
    EXPECT_EQ(failure.rfind("Path/File access error reading dupreview.model: "
                            "line ",
                            0),
              0u)
        << failure;
  }
}

}  // namespace
}  // namespace bbs

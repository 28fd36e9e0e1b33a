#include "dupreview/model_file.h"

#include <gtest/gtest.h>

#include <array>

#include "common/failure.h"
#include "testing/weights_in_order.h"

namespace bbs {
namespace {

std::string PlaceOf(std::string_view text) {
  try {
    ReadModelFile(text, "dupreview.model");
  } catch (const Failure& failure) {
    return failure.message + " " + failure.place;
  }
  return "(no failure)";
}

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
  EXPECT_NE(text.find("\nname exact m 0.8"), std::string::npos);
  ModelFile back = ReadModelFile(text, "dupreview.model");
  EXPECT_FALSE(back[Pairing::kUsers]);
  ASSERT_TRUE(back[Pairing::kDefault]);
  const ModelParameters& a = file[Pairing::kDefault]->model;
  const ModelParameters& b = back[Pairing::kDefault]->model;
  EXPECT_EQ(back[Pairing::kDefault]->date, "2026-12-24");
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
         Move(name.u, Field::kName, Level::kTokensSwapped, Level::kDifferent,
              u - 1e-300);
       }},
      {"a u of 0",
       [](ModelParameters& m) {
         FieldParameters& phone = m[Field::kPhone];
         double u = phone.u[size_t(LevelIndex(Field::kPhone, Level::kLast7))];
         Move(phone.u, Field::kPhone, Level::kLast7, Level::kDifferent, u);
       }},
      {"one digit off above exact",
       [](ModelParameters& m) {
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
    EXPECT_NE(OutOfOrder(model), "") << c.what;
    file[Pairing::kDefault] = ModelSection{model, "2026-12-24"};
    ModelParameters back = ModelFor(ReadModelFile(ModelFileText(file), "m"),
                                    Pairing::kDefault, "m");
    EXPECT_EQ(OutOfOrder(back), "") << c.what;
    EXPECT_GT(back.clamped, 0) << c.what;
    // What is clamped is written as it reads: the same again.
    ModelFile again;
    again[Pairing::kDefault] = ModelSection{back, "2026-12-24"};
    EXPECT_EQ(ModelFor(ReadModelFile(ModelFileText(again), "m"),
                       Pairing::kDefault, "m")
                  .clamped,
              0)
        << c.what;
  }
}

TEST(ModelFileTest, ANightWithoutTheSectionIsAFailure) {
  ModelFile file = ReadModelFile(ModelFileText(TwoSections()), "m");
  try {
    ModelFor(file, Pairing::kUsers, "old.model");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.place, "reading old.model: no [users] section");
  }
}

TEST(ModelFileTest, TheReaderIsStrict) {
  const std::string good = ModelFileText(TwoSections());
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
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
      {replaced("name exact m 0.8", "name exact m 1.8"),
       "m is not above 0 and at most 1"},
      {replaced("name exact m", "name last4 m"), "name has no level last4"},
      {replaced("name close m", "name exact m"), "a second name exact"},
      {replaced("\nname close m", "\nnome close m"),
       "no such field or setting: nome"},
      {replaced("name exact m 0.8", "name exact m 0.7"),
       "m or u of name do not add up to 1"},
      {replaced("name exact m 0.8 u", "name exact m 0.8 v"),
       "a level line is FIELD LEVEL m M u U"},
      {replaced("date", "da\x01te"), "a byte that is not printable text"},
  };
  for (const Case& c : cases) {
    std::string failure = PlaceOf(c.text);
    EXPECT_NE(failure.find(c.failure), std::string::npos)
        << failure << "\nwanted: " << c.failure;
    EXPECT_EQ(failure.rfind("Path/File access error reading dupreview.model: "
                            "line ",
                            0),
              0u)
        << failure;
  }
}

}  // namespace
}  // namespace bbs

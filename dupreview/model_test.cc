#include "dupreview/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace bbs {
namespace {

// Level shares over a field's levels after blank (by LevelIndex), for a
// field of 6, 6, 6, 6, 4, 4 levels... filled from the table below.
struct Truth {
  std::array<std::array<double, kMostLevels>, kFieldCount> m{}, u{}, uc{};
};

// Known parameters: m of true pairs, u of random pairs, and uc of the
// candidates that are no true pair (they share a key, so they agree more
// often than random pairs do).
Truth KnownParameters() {
  Truth t;
  auto fill = [](std::array<double, kMostLevels>& p,
                 std::initializer_list<double> shares) {
    size_t i = 1;
    for (double s : shares) p[i++] = s;
  };
  // name: exact, tokens-swapped, nickname, close, initials, similar, diff
  fill(t.m[0], {0.70, 0.05, 0.05, 0.08, 0.05, 0.04, 0.03});
  fill(t.u[0], {0.0001, 0.0001, 0.0002, 0.0006, 0.001, 0.02, 0.978});
  fill(t.uc[0], {0.01, 0.002, 0.005, 0.02, 0.01, 0.10, 0.853});
  // birthday: exact, swapped, one-digit, year-one-off, different
  fill(t.m[1], {0.85, 0.03, 0.06, 0.03, 0.03});
  fill(t.u[1], {0.00005, 0.00002, 0.003, 0.0001, 0.99683});
  fill(t.uc[1], {0.30, 0.01, 0.05, 0.05, 0.59});
  // street: exact, close, number-close-name, same-name, different
  fill(t.m[2], {0.75, 0.10, 0.03, 0.02, 0.10});
  fill(t.u[2], {0.0002, 0.0005, 0.0005, 0.01, 0.9888});
  fill(t.uc[2], {0.05, 0.10, 0.05, 0.10, 0.70});
  // phone: all-digits, last7, transposed, last4, different
  fill(t.m[3], {0.72, 0.10, 0.05, 0.03, 0.10});
  fill(t.u[3], {0.00002, 0.00002, 0.0001, 0.0002, 0.99966});
  fill(t.uc[3], {0.05, 0.02, 0.01, 0.30, 0.62});
  // line2, line4: exact, close, different
  for (int f : {4, 5}) {
    fill(t.m[size_t(f)], {0.80, 0.10, 0.10});
    fill(t.u[size_t(f)], {0.10, 0.05, 0.85});
    fill(t.uc[size_t(f)], {0.30, 0.10, 0.60});
  }
  return t;
}

Level Draw(Field field, const std::array<double, kMostLevels>& p, double blank,
           std::mt19937_64& random) {
  std::uniform_real_distribution<double> uniform(0, 1);
  if (uniform(random) < blank) return Level::kBlank;
  double x = uniform(random);
  std::span<const Level> levels = LevelsOf(field);
  for (size_t i = 1; i < levels.size(); ++i) {
    if ((x -= p[i]) < 0) return levels[i];
  }
  return Level::kDifferent;
}

Comparison DrawComparison(
    const std::array<std::array<double, kMostLevels>, kFieldCount>& p,
    std::mt19937_64& random) {
  Comparison c;
  for (Field field : kFields) {
    c[field] = Draw(field, p[size_t(field)], 0.1, random);
  }
  return c;
}

struct Drawn {
  PatternCounts candidates, random, same, different;
  uint64_t true_pairs = 0;
};

Drawn DrawPairs(const Truth& t, double share, int candidates, int random_pairs,
                int labelled) {
  Drawn out;
  std::mt19937_64 random(1996);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (int i = 0; i < candidates; ++i) {
    bool match = uniform(random) < share;
    out.true_pairs += match;
    Comparison c = DrawComparison(match ? t.m : t.uc, random);
    if (i < labelled) {
      (match ? out.same : out.different).Add(c);
    } else {
      out.candidates.Add(c);
    }
  }
  for (int i = 0; i < random_pairs; ++i) {
    out.random.Add(DrawComparison(t.u, random));
  }
  return out;
}

// Every pair of a small pairing is a candidate (400 x 1,000), the true
// ones drawn from m, the others from u.
TEST(ModelTest, ExpectationMaximisationRecoversKnownParameters) {
  Truth truth = KnownParameters();
  truth.uc = truth.u;
  const double share = 0.08;
  Drawn drawn = DrawPairs(truth, share, 400000, 400000, 0);
  LearnInput input;
  input.unlabelled = &drawn.candidates;
  input.random = &drawn.random;
  input.size = PairingSize::Of(Pairing::kDefault, 400, 1000);
  ModelParameters model = Learn(input);

  EXPECT_EQ(model.source, ModelSource::kLearned);
  EXPECT_NEAR(model.candidate_match_share, share, 0.004);
  EXPECT_NEAR(model.matches_per_record * 400, double(drawn.true_pairs),
              0.05 * double(drawn.true_pairs));
  for (Field field : kFields) {
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double m = truth.m[size_t(field)][i], u = truth.u[size_t(field)][i];
      EXPECT_NEAR(model[field].m[i], m, 0.02 + 0.05 * m)
          << FieldName(field) << " " << LevelName(LevelsOf(field)[i]);
      // u from the random pairs alone, whatever the candidates show.
      EXPECT_NEAR(model[field].u[i], u, 0.002 + 0.1 * u)
          << FieldName(field) << " " << LevelName(LevelsOf(field)[i]);
    }
  }
}

TEST(ModelTest, VerdictsMoveMButNeverU) {
  const Truth truth = KnownParameters();
  Drawn drawn = DrawPairs(truth, 0.08, 100000, 100000, 0);
  LearnInput input;
  input.unlabelled = &drawn.candidates;
  input.random = &drawn.random;
  input.size = PairingSize::Of(Pairing::kDefault, 2000, 100000);
  ModelParameters before = Learn(input);

  // Reviewers said that many pairs agreeing on nothing but the birthday are
  // the same person.
  PatternCounts same, different;
  Comparison odd;
  odd.levels.fill(Level::kDifferent);
  odd[Field::kBirthday] = Level::kExact;
  same.Add(odd, 5000);
  Comparison near;
  near.levels.fill(Level::kExact);
  near[Field::kPhone] = Level::kAllDigits;
  different.Add(near, 100);
  input.same = &same;
  input.different = &different;
  ModelParameters after = Learn(input);

  // Thousands of verdicts move a level far; each verdict by a little.
  int different_index = LevelIndex(Field::kName, Level::kDifferent);
  EXPECT_GT(after[Field::kName].m[size_t(different_index)],
            100 * before[Field::kName].m[size_t(different_index)]);
  for (Field field : kFields) {
    EXPECT_EQ(after[field].u, before[field].u) << FieldName(field);
  }
}

// The largest change, in bits, of any level's weight by u and by
// u_same_street.
double LargestWeightChange(const ModelParameters& a, const ModelParameters& b) {
  double most = 0;
  for (Field field : kFields) {
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      for (auto u : {&FieldParameters::u, &FieldParameters::u_same_street}) {
        double before = std::log2(a[field].m[i] / (a[field].*u)[i]);
        double after = std::log2(b[field].m[i] / (b[field].*u)[i]);
        most = std::max(most, std::abs(after - before));
      }
    }
  }
  return most;
}

// A few verdicts, even on levels the board alone holds nearly empty (a
// true pair whose name and street differ, a household pair near the
// threshold), move no weight by more than a bit.
TEST(ModelTest, AFewVerdictsMoveNoWeightByMoreThanABit) {
  const Truth truth = KnownParameters();
  Drawn drawn = DrawPairs(truth, 0.08, 100000, 100000, 0);
  LearnInput input;
  input.unlabelled = &drawn.candidates;
  input.random = &drawn.random;
  input.size = PairingSize::Of(Pairing::kDefault, 2000, 100000);
  const ModelParameters before = Learn(input);

  Comparison rare;
  rare.levels.fill(Level::kDifferent);
  rare[Field::kBirthday] = Level::kExact;
  rare[Field::kPhone] = Level::kLast4;
  Comparison household;
  household.levels.fill(Level::kExact);
  household[Field::kPhone] = Level::kAllDigits;
  household[Field::kName] = Level::kSharedWord;
  household[Field::kBirthday] = Level::kDifferent;
  struct Case {
    const char* what;
    uint64_t same, different;
  } cases[] = {
      {"one same", 1, 0},
      {"ten same", 10, 0},
      {"ten different", 0, 10},
      {"seven same, three different", 7, 3},
  };
  for (const Case& c : cases) {
    PatternCounts same, different;
    if (c.same > 0) same.Add(rare, c.same);
    if (c.different > 0) different.Add(household, c.different);
    input.same = &same;
    input.different = &different;
    ModelParameters after = Learn(input);
    EXPECT_LE(LargestWeightChange(before, after), 1.0) << c.what;
    EXPECT_GT(LargestWeightChange(before, after), 0.0) << c.what;
  }
}

// A verdict moves m only where it tells the model something: a pair held
// unlikely decided the same raises its levels' m, a pair held likely
// decided different lowers them, and a verdict the model already agrees
// with moves nothing.
TEST(ModelTest, VerdictsMoveMWhereTheyDisagreeWithTheModel) {
  const Truth truth = KnownParameters();
  Drawn drawn = DrawPairs(truth, 0.08, 100000, 100000, 0);
  Comparison unlikely;
  unlikely.levels.fill(Level::kDifferent);
  unlikely[Field::kBirthday] = Level::kExact;
  Comparison likely;
  likely.levels.fill(Level::kExact);
  likely[Field::kPhone] = Level::kAllDigits;
  struct Case {
    const char* what;
    Comparison pair;
    bool same;
    Field field;
    int direction;  // of the field's m at the pair's level: +1, -1, 0
  } cases[] = {
      {"unlikely, same", unlikely, true, Field::kStreet, +1},
      {"likely, different", likely, false, Field::kStreet, -1},
      {"likely, same", likely, true, Field::kStreet, 0},
      {"unlikely, different", unlikely, false, Field::kStreet, 0},
  };
  for (const Case& c : cases) {
    // Before: the same board with the pairs undecided.
    PatternCounts board = drawn.candidates;
    board.Add(c.pair, 10);
    LearnInput input;
    input.unlabelled = &board;
    input.random = &drawn.random;
    input.size = PairingSize::Of(Pairing::kDefault, 2000, 100000);
    const ModelParameters before = Learn(input);
    PatternCounts same, different;
    (c.same ? same : different).Add(c.pair, 10);
    input.unlabelled = &drawn.candidates;
    input.same = &same;
    input.different = &different;
    ModelParameters after = Learn(input);
    size_t i = size_t(LevelIndex(c.field, c.pair[c.field]));
    double bits = std::log2(after[c.field].m[i] / before[c.field].m[i]);
    if (c.direction == 0) {
      EXPECT_NEAR(bits, 0, 1e-5) << c.what;
    } else {
      EXPECT_GT(bits * c.direction, 1e-4) << c.what << ": " << bits;
    }
    EXPECT_LE(LargestWeightChange(before, after), 1.0) << c.what;
  }
}

TEST(ModelTest, TooFewCandidatesUseTheDefaults) {
  PatternCounts candidates, random;
  Comparison strong;
  strong.levels.fill(Level::kExact);
  strong[Field::kPhone] = Level::kAllDigits;
  candidates.Add(strong, 10);
  Comparison weak;
  weak.levels.fill(Level::kDifferent);
  weak[Field::kBirthday] = Level::kExact;
  candidates.Add(weak, 90);
  random.Add(weak, 100);
  LearnInput input;
  input.unlabelled = &candidates;
  input.random = &random;
  input.size = PairingSize::Of(Pairing::kWithin, 500, 500);
  ModelParameters model = Learn(input);
  ModelParameters defaults = DefaultParameters();
  EXPECT_EQ(model.source, ModelSource::kDefaults);
  for (Field field : kFields) {
    EXPECT_EQ(model[field].m, defaults[field].m);
    EXPECT_EQ(model[field].u, defaults[field].u);
  }
  // The share is still fitted: about the ten pairs that agree on all.
  EXPECT_NEAR(model.matches_per_record * 500, 10, 2);

  LearnInput nothing;
  nothing.size = input.size;
  EXPECT_EQ(Learn(nothing).source, ModelSource::kDefaults);
  EXPECT_GT(Learn(nothing).matches_per_record, 0);
}

Person Named(std::string_view name, int month, int day, int year) {
  Person p;
  std::copy(name.begin(), name.end(), p.name.chars.begin());
  p.name.size = uint8_t(name.size());
  p.birthday.month = uint8_t(month);
  p.birthday.day = uint8_t(day);
  p.birthday.year = uint8_t(year + 1);
  return p;
}

TEST(ModelTest, PrintedPartsAddUpToTheScore) {
  ModelParameters model = DefaultParameters();
  PairingSize size = PairingSize::Of(Pairing::kDefault, 2000, 1000000);
  TermCounts terms;
  for (int i = 0; i < 1000; ++i) terms.Add(Named("JOHN SMITH", 1, 1, 70));
  terms.Add(Named("ZEBEDEE QUUX", 3, 14, 62));
  terms.Seal();
  Scorer scorer(model, size, &terms);

  Comparison c;
  c.levels.fill(Level::kExact);
  c[Field::kPhone] = Level::kLast4;
  c[Field::kLine4] = Level::kBlank;
  Person rare = Named("ZEBEDEE QUUX", 3, 14, 62);
  Person common = Named("JOHN SMITH", 1, 1, 70);
  PairScore a = scorer.Score(c, rare, rare);
  PairScore b = scorer.Score(c, common, common);
  for (const PairScore& s : {a, b}) {
    int sum = s.prior + s.term_frequency;
    for (Field field : kFields) sum += s.weight(field);
    EXPECT_EQ(sum, s.score);
    EXPECT_EQ(s.weight(Field::kLine4), 0);
    EXPECT_EQ(s.weight(Field::kName),
              scorer.Weight(Field::kName, Level::kExact,
                            WeighedAtOneAddress(Field::kName, c)));
  }
  // At one address a shared phone or family name is no coincidence.
  EXPECT_TRUE(AtOneAddress(c));
  EXPECT_LT(scorer.Weight(Field::kPhone, Level::kAllDigits, true),
            scorer.Weight(Field::kPhone, Level::kAllDigits, false));
  EXPECT_LT(scorer.Weight(Field::kName, Level::kSharedWord, true), 0);
  EXPECT_EQ(scorer.Weight(Field::kBirthday, Level::kExact, true),
            scorer.Weight(Field::kBirthday, Level::kExact, false));
  // A shared rare name and birthday weigh more than a shared common one.
  EXPECT_GT(a.term_frequency, 0);
  EXPECT_LT(b.term_frequency, 0);
  EXPECT_GT(a.score, b.score);
  // On a board of a dozen users every name is a twelfth of them: no term.
  Scorer small(model, PairingSize::Of(Pairing::kDefault, 13, 11), &terms);
  EXPECT_EQ(small.Score(c, common, common).term_frequency, 0);
  // The prior: 1% of 2,000 registrations over 2,000 x 1,000,000 pairs.
  EXPECT_EQ(scorer.prior(),
            int(std::lround(10 * std::log2(20.0 / (2e9 - 20)))));
}

TEST(ModelTest, ProbabilityAndThresholdScoreAgree) {
  EXPECT_DOUBLE_EQ(ProbabilityOfScore(0), 0.5);
  EXPECT_NEAR(ProbabilityOfScore(10), 2.0 / 3.0, 1e-12);
  for (double p : {0.5, 0.9, 0.99, 0.1, 0.001}) {
    int32_t t = ScoreAbove(p);
    EXPECT_GT(ProbabilityOfScore(t), p) << p;
    EXPECT_LE(ProbabilityOfScore(t - 1), p) << p;
  }
}

TEST(ModelTest, TallyGivesTheLabelFreeEstimates) {
  ScoreTally a, b;
  a.Add(0);      // p = 0.5
  a.Add(100);    // p = 1024/1025
  b.Add(-100);   // p = 1/1025
  b.Add(-5000);  // counted at the lowest score
  a.Merge(b);
  EXPECT_EQ(a.pairs(), 4u);
  double high = 1024.0 / 1025.0, low = 1.0 / 1025.0;
  double expected = 0.5 + high + low + ProbabilityOfScore(ScoreTally::kLowest);
  EXPECT_NEAR(a.ExpectedTrue(), expected, 1e-9);
  EXPECT_NEAR(a.FalseDiscoveryRate(0.5), 1 - high, 1e-9);  // only +10.0
  EXPECT_NEAR(a.FalseNegativeRate(0.5), (expected - high) / expected, 1e-9);
  EXPECT_EQ(a.Between(-100, 1), 2u);
  EXPECT_EQ(ScoreTally().FalseDiscoveryRate(0.5), 0);
}

}  // namespace
}  // namespace bbs

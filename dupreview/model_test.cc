#include "dupreview/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "dupreview/model_file.h"
#include "dupreview/score_bound.h"
#include "testing/weights_in_order.h"

namespace bbs {
namespace {

// Level shares over a field's levels after blank (by LevelIndex), filled
// from the table below.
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
  // name: exact, tokens-swapped, nickname, close, initials, shared-word,
  // given-name-only, similar, family-name-only, other-generation, different
  fill(t.m[0],
       {0.70, 0.05, 0.05, 0.08, 0.05, 0.01, 0.02, 0.01, 0.0008, 0.0002, 0.029});
  fill(t.u[0], {0.0001, 0.0001, 0.0002, 0.0006, 0.001, 0.002, 0.01, 0.02, 0.005,
                0.00001, 0.96099});
  fill(t.uc[0],
       {0.01, 0.002, 0.005, 0.02, 0.01, 0.01, 0.03, 0.10, 0.05, 0.001, 0.762});
  // birthday: exact, swapped, one-digit, year-one-off, years-close,
  // different
  fill(t.m[1], {0.85, 0.03, 0.06, 0.03, 0.028, 0.002});
  fill(t.u[1], {0.00005, 0.00002, 0.003, 0.0001, 0.35, 0.64683});
  fill(t.uc[1], {0.30, 0.01, 0.05, 0.05, 0.29, 0.30});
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
  // The truth has levels out of order (a year one off weighs more than one
  // digit off): what is learned is the truth kept in order.
  ModelParameters kept;
  for (Field field : kFields) {
    kept[field].m = truth.m[size_t(field)];
    kept[field].u = truth.u[size_t(field)];
    kept[field].u_same_street = truth.u[size_t(field)];
  }
  EXPECT_GT(KeepInOrder(kept), 0);

  EXPECT_EQ(model.source, ModelSource::kLearned);
  EXPECT_NEAR(model.candidate_match_share, share, 0.004);
  EXPECT_NEAR(model.matches_per_record * 400, double(drawn.true_pairs),
              0.05 * double(drawn.true_pairs));
  for (Field field : kFields) {
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double m = kept[field].m[i], u = truth.u[size_t(field)][i];
      EXPECT_NEAR(model[field].m[i], m, 0.02 + 0.05 * m)
          << FieldName(field) << " " << LevelName(LevelsOf(field)[i]);
      // u from the random pairs alone, whatever the candidates show.
      EXPECT_NEAR(model[field].u[i], u, 0.002 + 0.1 * u)
          << FieldName(field) << " " << LevelName(LevelsOf(field)[i]);
    }
  }
}

// Learned on boards whose true pairs and households put levels out of
// order (a year one off and a swapped name heavier than better levels, a
// level the random pairs never show): each field's weights, by u and at one
// address, still keep the order, and no disagreement adds weight.
TEST(ModelTest, LearnedWeightsKeepEachFieldsOrder) {
  Truth truth = KnownParameters();
  // At one address the phone's different is rarer than among true pairs.
  truth.uc[3] = truth.m[3];
  truth.uc[3][1] += truth.uc[3][5] - 0.001;
  truth.uc[3][5] = 0.001;
  // The random pairs never show a swapped birthday.
  truth.u[1][4] += truth.u[1][2];
  truth.u[1][2] = 0;
  for (int random_pairs : {20000, 400000}) {
    Drawn drawn = DrawPairs(truth, 0.05, 40000, random_pairs, 0);
    LearnInput input;
    input.unlabelled = &drawn.candidates;
    input.random = &drawn.random;
    input.size = PairingSize::Of(Pairing::kDefault, 2000, 20000);
    ModelParameters model = Learn(input);
    EXPECT_EQ(model.source, ModelSource::kLearned);
    EXPECT_EQ(OutOfOrder(model), "") << random_pairs;
    // A level no random pair showed gets about one random pair's worth.
    size_t swapped =
        size_t(LevelIndex(Field::kBirthday, Level::kDayMonthSwapped));
    EXPECT_GE(model[Field::kBirthday].u[swapped],
              0.9 / double(random_pairs + 1))
        << random_pairs;
  }
  EXPECT_EQ(OutOfOrder(DefaultParameters()), "");
}

TEST(ModelTest, VerdictsMoveMButNeverU) {
  const Truth truth = KnownParameters();
  Drawn drawn = DrawPairs(truth, 0.08, 100000, 100000, 0);
  LearnInput input;
  input.unlabelled = &drawn.candidates;
  input.random = &drawn.random;
  input.size = PairingSize::Of(Pairing::kDefault, 2000, 100000);

  // Reviewers said that many pairs agreeing on nothing but the birthday are
  // the same person. Before, the same pairs are candidates nobody decided.
  PatternCounts same, different;
  Comparison odd;
  odd.levels.fill(Level::kDifferent);
  odd[Field::kBirthday] = Level::kExact;
  same.Add(odd, 5000);
  Comparison near;
  near.levels.fill(Level::kExact);
  near[Field::kPhone] = Level::kAllDigits;
  different.Add(near, 100);
  PatternCounts undecided = drawn.candidates;
  undecided.Merge(same);
  undecided.Merge(different);
  input.unlabelled = &undecided;
  ModelParameters before = Learn(input);
  input.unlabelled = &drawn.candidates;
  input.same = &same;
  input.different = &different;
  ModelParameters after = Learn(input);

  // Thousands of verdicts move a level up where the estimate counted
  // fewer true pairs than they show; each verdict by a little. (Here the
  // estimate already counts thousands of candidates of another name as
  // true pairs, so the share grows by less than the verdicts alone say.)
  int different_index = LevelIndex(Field::kName, Level::kDifferent);
  EXPECT_GT(after[Field::kName].m[size_t(different_index)],
            1.3 * before[Field::kName].m[size_t(different_index)]);
  for (Field field : kFields) {
    EXPECT_EQ(after[field].u, before[field].u) << FieldName(field);
  }
}

// At one address name and birthday alone cannot tell twins from one
// person's two records: learning must not take the twins' other given
// name for a true pair's, nor their shared birthday for one person's.
TEST(ModelTest, TwinsAtOneAddressAreNotLearnedAsOnePerson) {
  auto at_home = [](Level name, Level birthday) {
    Comparison c;
    c[Field::kName] = name;
    c[Field::kBirthday] = birthday;
    c[Field::kStreet] = Level::kExact;
    c[Field::kPhone] = Level::kAllDigits;
    c[Field::kLine2] = Level::kExact;
    c[Field::kLine4] = Level::kExact;
    return c;
  };
  const Comparison one_person = at_home(Level::kExact, Level::kExact);
  const Comparison twins = at_home(Level::kFamilyNameOnly, Level::kExact);
  PatternCounts candidates, random;
  candidates.Add(one_person, 3000);
  candidates.Add(at_home(Level::kClose, Level::kExact), 300);
  candidates.Add(twins, 400);
  candidates.Add(at_home(Level::kFamilyNameOnly, Level::kYearsClose), 2000);
  candidates.Add(at_home(Level::kFamilyNameOnly, Level::kDifferent), 1000);
  Comparison strangers;
  strangers.levels.fill(Level::kDifferent);
  strangers[Field::kPhone] = Level::kDifferent;
  Comparison same_birthday = strangers;
  same_birthday[Field::kBirthday] = Level::kExact;
  candidates.Add(same_birthday, 20000);
  random.Add(strangers, 399000);
  random.Add(same_birthday, 30);
  random.Add(at_home(Level::kFamilyNameOnly, Level::kYearsClose), 20);
  LearnInput input;
  input.unlabelled = &candidates;
  input.random = &random;
  input.size = PairingSize::Of(Pairing::kDefault, 2000, 100000);
  ModelParameters model = Learn(input);
  ASSERT_EQ(model.source, ModelSource::kLearned);

  const ModelParameters defaults = DefaultParameters();
  for (const FieldRule& rule : kFieldRules) {
    for (size_t i = 0; i < rule.levels.size(); ++i) {
      if (!rule.levels[i].tells_apart) continue;
      EXPECT_LE(model[rule.field].m[i + 1], defaults[rule.field].m[i + 1])
          << rule.name << " " << rule.levels[i].word;
    }
    double sum = 0;
    for (size_t i = 1; i <= rule.levels.size(); ++i) {
      sum += model[rule.field].m[i];
    }
    EXPECT_NEAR(sum, 1, 1e-9) << rule.name;
  }
  Scorer scorer(model, input.size, nullptr);
  EXPECT_GT(scorer.Score(one_person, Person{}, Person{}).probability(), 0.5);
  EXPECT_LT(scorer.Score(twins, Person{}, Person{}).probability(), 0.5);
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
    // Before, the same pairs are candidates nobody decided.
    PatternCounts undecided = drawn.candidates;
    undecided.Merge(same);
    undecided.Merge(different);
    input.unlabelled = &undecided;
    input.same = input.different = nullptr;
    const ModelParameters before = Learn(input);
    input.unlabelled = &drawn.candidates;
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
    int sum = s.prior + s.term_frequency + s.address;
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
  // Twins share a birthday and the address.
  EXPECT_LT(scorer.Weight(Field::kBirthday, Level::kExact, true),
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

// A board's candidates by kind of pair, each kind's fields drawn on their
// own: people who stayed, people who moved (street, phone and both lines
// changed together), households (one address, one phone, the family name)
// and other people who share a key. Random pairs hold a few households.
struct PairKind {
  int count;
  bool same;
  // Per field, in Field order: levels and their shares.
  std::array<std::vector<std::pair<Level, double>>, kFieldCount> levels;
};

Comparison DrawKind(const PairKind& kind, std::mt19937_64& random) {
  std::uniform_real_distribution<double> uniform(0, 1);
  Comparison c;
  for (Field field : kFields) {
    double x = uniform(random);
    c[field] = Level::kDifferent;
    for (auto [level, share] : kind.levels[size_t(field)]) {
      if ((x -= share) < 0) {
        c[field] = level;
        break;
      }
    }
  }
  return c;
}

using L = Level;
const PairKind kStayed = {
    2500,
    true,
    {{{{L::kExact, 0.85},
       {L::kClose, 0.06},
       {L::kNickname, 0.04},
       {L::kInitials, 0.03}},
      {{L::kExact, 0.80}, {L::kOneDigit, 0.10}, {L::kDayMonthSwapped, 0.02}},
      {{L::kExact, 0.88}, {L::kClose, 0.07}},
      {{L::kAllDigits, 0.82}, {L::kLast7, 0.08}},
      {{L::kExact, 0.88}, {L::kClose, 0.04}},
      {{L::kExact, 0.93}, {L::kClose, 0.04}}}}};
const PairKind kMoved = {
    150,
    true,
    {{kStayed.levels[0], kStayed.levels[1], {}, {}, {{L::kExact, 0.3}}, {}}}};
const PairKind kHousehold = {1500,
                             false,
                             {{{{L::kSharedWord, 0.85}, {L::kSimilar, 0.03}},
                               {{L::kYearOneOff, 0.01}, {L::kOneDigit, 0.02}},
                               {{L::kExact, 0.95}, {L::kClose, 0.03}},
                               {{L::kAllDigits, 0.85}, {L::kLast7, 0.05}},
                               {{L::kExact, 0.85}, {L::kClose, 0.03}},
                               {{L::kExact, 0.92}, {L::kClose, 0.04}}}}};
const PairKind kOthers = {
    55000,
    false,
    {{{{L::kSharedWord, 0.05}, {L::kSimilar, 0.05}, {L::kExact, 0.0005}},
      {{L::kExact, 0.2}, {L::kOneDigit, 0.1}},
      {{L::kSameName, 0.05}, {L::kExact, 0.0005}},
      {{L::kLast4, 0.2}, {L::kAllDigits, 0.0005}},
      {{L::kExact, 0.15}},
      {{L::kExact, 0.3}, {L::kClose, 0.05}}}}};

// `movers` of kMoved's kind (its own count where negative).
ModelParameters LearnedFromKinds(int movers = -1) {
  std::mt19937_64 random(1996);
  PatternCounts candidates, random_pairs;
  for (const PairKind* kind : {&kStayed, &kMoved, &kHousehold, &kOthers}) {
    int count = kind == &kMoved && movers >= 0 ? movers : kind->count;
    for (int i = 0; i < count; ++i) candidates.Add(DrawKind(*kind, random));
  }
  const Truth truth = KnownParameters();
  for (int i = 0; i < 400000; ++i) {
    random_pairs.Add(DrawComparison(truth.u, random));
  }
  for (int i = 0; i < 80; ++i) random_pairs.Add(DrawKind(kHousehold, random));
  LearnInput input;
  input.unlabelled = &candidates;
  input.random = &random_pairs;
  input.size = PairingSize::Of(Pairing::kDefault, 2000, 30000);
  return Learn(input);
}

// Listed or not, learned from such a board: the one who moved is found on
// an exact name and birthday, the move weighed as one change; the
// household member is not, and a zip code typed a digit off leaves the
// pair at one address, so that it still is not.
TEST(ModelTest, AMoveCountsOnceAndAHouseholdIsNoPerson) {
  ModelParameters model = LearnedFromKinds();
  ASSERT_EQ(model.source, ModelSource::kLearned);
  EXPECT_EQ(OutOfOrder(model), "");
  Scorer scorer(model, PairingSize::Of(Pairing::kDefault, 2000, 30000),
                nullptr);
  struct Case {
    std::string_view what;
    std::array<Level, kFieldCount> levels;  // in Field order
    bool listed;
  } cases[] = {
      {"moved, exact name and birthday",
       {L::kExact, L::kExact, L::kDifferent, L::kDifferent, L::kDifferent,
        L::kDifferent},
       true},
      {"moved, line 2 the name again",
       {L::kExact, L::kExact, L::kDifferent, L::kDifferent, L::kBlank,
        L::kDifferent},
       true},
      {"stayed, a birthday digit off",
       {L::kExact, L::kOneDigit, L::kExact, L::kAllDigits, L::kExact,
        L::kExact},
       true},
      {"household member",
       {L::kSharedWord, L::kDifferent, L::kExact, L::kAllDigits, L::kExact,
        L::kExact},
       false},
      {"household member, zip code a digit off",
       {L::kSharedWord, L::kDifferent, L::kExact, L::kAllDigits, L::kExact,
        L::kDifferent},
       false},
      {"household member, zip code close",
       {L::kSharedWord, L::kDifferent, L::kExact, L::kAllDigits, L::kExact,
        L::kClose},
       false},
      {"namesake elsewhere",
       {L::kExact, L::kDifferent, L::kDifferent, L::kDifferent, L::kDifferent,
        L::kDifferent},
       false},
  };
  const Person nobody;
  for (const Case& c : cases) {
    Comparison comparison;
    comparison.levels = c.levels;
    PairScore score = scorer.Score(comparison, nobody, nobody);
    EXPECT_EQ(score.probability() > 0.5, c.listed)
        << c.what << ": " << score.score;
  }
  // The move is a part of the score of its own.
  Comparison moved;
  moved.levels = cases[0].levels;
  EXPECT_GT(scorer.Score(moved, nobody, nobody).address, 0);
  // The zip code a digit off does not switch the household's discount off.
  Comparison zip;
  zip.levels = cases[4].levels;
  EXPECT_TRUE(WeighedAtOneAddress(Field::kPhone, zip));
  EXPECT_TRUE(WeighedAtOneAddress(Field::kName, zip));
}

// However few of the true pairs moved, a move is learned as one change:
// the block's correction is learned from what the name and birthday say of
// each candidate. Judged by every field, the correction's own state would
// first make the movers unlikely and then learn from them as such, each
// round a little less.
TEST(ModelTest, AFewMoversAreStillFoundOnTheirNameAndBirthday) {
  const Person nobody;
  for (int movers : {25, 60, 150}) {
    ModelParameters model = LearnedFromKinds(movers);
    ASSERT_EQ(model.source, ModelSource::kLearned);
    EXPECT_EQ(OutOfOrder(model), "") << movers;
    Scorer scorer(model, PairingSize::Of(Pairing::kDefault, 2000, 30000),
                  nullptr);
    struct Case {
      std::string_view what;
      std::array<Level, kFieldCount> levels;  // in Field order
      bool listed;
      // Whether the block's correction gives back at least 2 bits of what
      // the fields that changed together cost.
      bool one_change = false;
    } cases[] = {
        {"moved to another town",
         {L::kExact, L::kExact, L::kDifferent, L::kDifferent, L::kDifferent,
          L::kDifferent},
         true,
         true},
        {"moved, line 2 the name again",
         {L::kExact, L::kExact, L::kDifferent, L::kDifferent, L::kBlank,
          L::kDifferent},
         true,
         true},
        {"namesake elsewhere, no birthday",
         {L::kExact, L::kBlank, L::kDifferent, L::kDifferent, L::kDifferent,
          L::kDifferent},
         false},
        {"household member",
         {L::kSharedWord, L::kDifferent, L::kExact, L::kAllDigits, L::kExact,
          L::kExact},
         false},
    };
    for (const Case& c : cases) {
      Comparison comparison;
      comparison.levels = c.levels;
      PairScore score = scorer.Score(comparison, nobody, nobody);
      EXPECT_EQ(score.probability() > 0.5, c.listed)
          << movers << " movers, " << c.what << ": " << score.score;
      if (c.one_change) {
        EXPECT_GE(score.address, 20) << movers << " movers, " << c.what;
      }
    }
  }
}

// The bound from the cheap fields is at least the score of every pair
// whatever its name and street, for a learned model, the defaults, and a
// model file that weighs the address block and the household its own way
// (clamped as read): at one address and in every state of the block.
TEST(ModelTest, TheCheapFieldsBoundEveryScore) {
  ModelParameters hostile = DefaultParameters();
  for (int state = 0; state < kBlockStates; ++state) {
    hostile.address[size_t(state)] = (state % 7) * 3.0 - 9.0;
  }
  ModelFile file;
  file[Pairing::kDefault] = ModelSection{hostile, "2026-12-25"};
  const ModelParameters read =
      ModelFor(ReadModelFile(ModelFileText(file), "m"), Pairing::kDefault, "m");
  struct Case {
    std::string_view what;
    ModelParameters model;
  } cases[] = {{"learned", LearnedFromKinds()},
               {"defaults", DefaultParameters()},
               {"file", read}};
  const Person nobody;
  for (const Case& c : cases) {
    Scorer scorer(c.model, PairingSize::Of(Pairing::kDefault, 2000, 30000),
                  nullptr);
    ScoreBound bound(scorer);
    Comparison pair;
    int checked = 0;
    auto walk = [&](auto&& self, size_t f) -> void {
      if (f == kFieldCount) {
        Comparison cheap = pair;
        cheap[Field::kName] = cheap[Field::kStreet] = Level::kBlank;
        ASSERT_GE(bound.Of(cheap, nobody, nobody),
                  scorer.Score(pair, nobody, nobody).score)
            << c.what;
        ++checked;
        return;
      }
      for (Level level : LevelsOf(kFields[f])) {
        pair[kFields[f]] = level;
        self(self, f + 1);
      }
    };
    walk(walk, 0);
    EXPECT_GT(checked, 0);
  }
}

// A user of userid.dta with this name and birthday, the rest blank.
Person UserNamed(std::string_view name, std::string_view birthday,
                 long number) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kUserId.offset, name.data(),
              name.size());
  std::memcpy(record.bytes.data() + UserIdRecord::kBirthday.offset,
              birthday.data(), birthday.size());
  return PersonOfUser(record, number);
}

// The bound from the cheap fields holds with the term-frequency term too:
// a rare given name shared alone raises the score of a pair whose name is
// not yet compared, and a common full name lowers it.
TEST(ModelTest, TheCheapFieldsBoundHoldsWithRareAndCommonNames) {
  TermCounts terms;
  std::vector<Person> olds = {UserNamed("ZEBEDEE HALL", "07/04/70", 1),
                              UserNamed("JOHN SMITH", "01/01/70", 2)};
  for (const Person& old : olds) terms.Add(old);
  for (int i = 0; i < 400; ++i) {
    terms.Add(UserNamed("JOHN SMITH", "01/01/70", 3 + i));
  }
  for (int i = 0; i < 3000; ++i) {
    terms.Add(UserNamed("USER " + std::to_string(i), "", 500 + i));
  }
  terms.Seal();
  // A model file may weigh a given name shared alone nearly as an exact
  // name (here, most true pairs married), and a name at one address as
  // anywhere, in order as it is.
  ModelParameters model = DefaultParameters();
  FieldParameters& name = model[Field::kName];
  name.u_same_street = name.u;
  const size_t exact = size_t(LevelIndex(Field::kName, Level::kExact));
  const size_t given = size_t(LevelIndex(Field::kName, Level::kGivenNameOnly));
  name.m[given] += name.m[exact] - 0.1;
  name.m[exact] = 0.1;
  // The levels between them no rarer among true pairs than the given name
  // alone: kept in order, they weigh as it does.
  for (size_t i = exact + 1; i < given; ++i) {
    name.m[given] += name.m[i] - 1e-6;
    name.m[i] = 1e-6;
  }
  KeepInOrder(model);
  ASSERT_EQ(OutOfOrder(model), "");
  Scorer scorer(model, PairingSize::Of(Pairing::kDefault, 2000, 3402), &terms);
  ScoreBound bound(scorer);
  const Person fresh = UserNamed("ZEBEDEE QUINN", "07/04/70", 9999);
  for (const Person& old : olds) {
    for (Level name : LevelsOf(Field::kName)) {
      for (Level birthday : LevelsOf(Field::kBirthday)) {
        for (Level street : LevelsOf(Field::kStreet)) {
          Comparison pair;
          pair[Field::kName] = name;
          pair[Field::kBirthday] = birthday;
          pair[Field::kStreet] = street;
          Comparison cheap = pair;
          cheap[Field::kName] = cheap[Field::kStreet] = Level::kBlank;
          const int32_t most = bound.Of(cheap, fresh, old);
          ASSERT_GE(most, scorer.Score(pair, fresh, old).score)
              << LevelName(name) << " " << LevelName(birthday) << " "
              << LevelName(street);
          // Below's shortcut says what the bound says.
          for (int32_t score : {most - 200, most, most + 1, most + 200}) {
            ASSERT_EQ(bound.Below(cheap, fresh, old, score), most < score)
                << score;
          }
        }
      }
    }
  }
  Comparison married;
  married[Field::kName] = Level::kGivenNameOnly;
  EXPECT_GT(scorer.Score(married, fresh, olds[0]).term_frequency, 0);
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
  // True pairs that are no candidate are missed as well: 2 of them.
  EXPECT_NEAR(a.FalseNegativeRate(0.5, 2),
              (expected - high + 2) / (expected + 2), 1e-9);
  EXPECT_NEAR(ScoreTally().FalseNegativeRate(0.5, 3), 1, 1e-12);
  EXPECT_EQ(a.Between(-100, 1), 2u);
  EXPECT_EQ(ScoreTally().FalseDiscoveryRate(0.5), 0);
}

}  // namespace
}  // namespace bbs

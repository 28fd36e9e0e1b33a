#include "dupreview/model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

#include "common/fnv1a.h"

namespace bbs {
namespace {

// A pattern's code: each field's level index in as few bits as its levels
// need, the fields side by side in Field order.
constexpr std::array<int, kFieldCount> kBits = [] {
  std::array<int, kFieldCount> bits{};
  for (Field field : kFields) {
    bits[size_t(field)] = std::bit_width(LevelsOf(field).size() - 1);
  }
  return bits;
}();
constexpr std::array<int, kFieldCount> kShift = [] {
  std::array<int, kFieldCount> shift{};
  for (size_t f = 1; f < kFieldCount; ++f)
    shift[f] = shift[f - 1] + kBits[f - 1];
  return shift;
}();
constexpr int kPatternBits = kShift.back() + kBits.back();
// A PatternCounts holds a count for every code, and each thread has its
// own: 17 bits, 1 MiB, for today's levels.
static_assert(kPatternBits <= 20,
              "the fields' levels need more pattern bits than PatternCounts "
              "should hold");
static_assert([] {
  for (Field field : kFields) {
    if (LevelsOf(field).size() > size_t(1) << kBits[size_t(field)]) {
      return false;
    }
  }
  return true;
}());
constexpr size_t kPatterns = size_t(1) << kPatternBits;

// The level's index in its field; a level the field does not have counts
// as a difference.
uint32_t IndexOf(Field field, Level level) {
  int index = LevelIndex(field, level);
  if (index < 0) return uint32_t(LevelsOf(field).size() - 1);
  return uint32_t(index);
}

uint32_t PatternOf(const Comparison& comparison) {
  uint32_t code = 0;
  for (Field field : kFields) {
    code |= IndexOf(field, comparison[field]) << kShift[size_t(field)];
  }
  return code;
}

Comparison ComparisonOf(uint32_t code) {
  Comparison comparison;
  for (Field field : kFields) {
    uint32_t index =
        code >> kShift[size_t(field)] & ((1u << kBits[size_t(field)]) - 1);
    std::span<const Level> levels = LevelsOf(field);
    comparison[field] =
        index < levels.size() ? levels[index] : Level::kDifferent;
  }
  return comparison;
}

// The default share of new records that are duplicates, when nothing can
// be fitted (no candidates at all).
constexpr double kDefaultMatchesPerRecord = 0.01;

void Normalise(std::array<double, kMostLevels>& p, Field field) {
  double sum = 0;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) sum += p[i];
  if (sum <= 0) return;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) p[i] /= sum;
  p[0] = 0;
}

struct Pattern {
  uint32_t code;
  std::array<uint8_t, kFieldCount> index;
  double count;
  int label;  // -1 undecided, 1 same, 0 different
};

void Collect(const PatternCounts* counts, int label,
             std::vector<Pattern>& out) {
  if (counts == nullptr) return;
  for (const PatternCounts::Entry& entry : counts->Entries()) {
    Pattern p;
    p.code = PatternOf(entry.comparison);
    for (Field field : kFields) {
      p.index[size_t(field)] = uint8_t(IndexOf(field, entry.comparison[field]));
    }
    p.count = double(entry.count);
    p.label = label;
    out.push_back(p);
  }
}

// The level shares of `counts` per field, blank left out, pulled toward
// `prior` (the defaults) by `weight` pairs' worth.
std::array<std::array<double, kMostLevels>, kFieldCount> Shares(
    const PatternCounts& counts, const ModelParameters& prior, double weight,
    bool of_m) {
  std::array<std::array<double, kMostLevels>, kFieldCount> shares{};
  for (const PatternCounts::Entry& entry : counts.Entries()) {
    for (Field field : kFields) {
      int index = LevelIndex(field, entry.comparison[field]);
      if (index > 0)
        shares[size_t(field)][size_t(index)] += double(entry.count);
    }
  }
  for (Field field : kFields) {
    auto& s = shares[size_t(field)];
    double total = 0;
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) total += s[i];
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double p = of_m ? prior[field].m[i] : prior[field].u[i];
      s[i] = (s[i] + weight * p) / (total + weight);
      // A u no smaller than one random pair's worth: a level the random
      // pairs hardly show is not thereby strong evidence.
      if (!of_m) s[i] = std::max(s[i], 1 / (total + 1));
    }
    if (!of_m) Normalise(s, field);
  }
  return shares;
}

// How many random pairs' worth the defaults weigh in u, and how many true
// pairs' worth in m: enough to keep a level never seen off zero.
constexpr double kPriorRandomPairs = 200;
constexpr double kPriorTruePairs = 2;
constexpr int kMostIterations = 500;
// Fewer candidates than this in a round of learning leave its fields at
// the defaults.
constexpr double kLeastSessionPairs = 50;
// How many pairs' worth the built-in values weigh in u_same_street.
constexpr double kPriorSameStreetPairs = 20;

}  // namespace

PatternCounts::PatternCounts() : counts_(kPatterns) {}

size_t PatternCounts::HeldBytes() { return kPatterns * sizeof(uint64_t); }

void PatternCounts::Add(const Comparison& comparison, uint64_t times) {
  counts_[PatternOf(comparison)] += times;
  total_ += times;
}

void PatternCounts::Merge(const PatternCounts& other) {
  for (size_t i = 0; i < kPatterns; ++i) counts_[i] += other.counts_[i];
  total_ += other.total_;
}

std::vector<PatternCounts::Entry> PatternCounts::Entries() const {
  std::vector<Entry> out;
  for (size_t i = 0; i < kPatterns; ++i) {
    if (counts_[i] != 0) out.push_back({ComparisonOf(uint32_t(i)), counts_[i]});
  }
  return out;
}

ModelParameters DefaultParameters() {
  ModelParameters model;
  for (const FieldRule& rule : kFieldRules) {
    FieldParameters& f = model[rule.field];
    for (size_t i = 0; i < rule.levels.size(); ++i) {
      f.m[i + 1] = rule.levels[i].m;
      f.u[i + 1] = rule.levels[i].u;
    }
    Normalise(f.m, rule.field);
    Normalise(f.u, rule.field);
    f.u_same_street = f.u;
    if (DependsOnStreet(rule.field)) {
      for (size_t i = 0; i < rule.levels.size(); ++i) {
        f.u_same_street[i + 1] = rule.levels[i].u_same_street;
      }
    }
    Normalise(f.u_same_street, rule.field);
  }
  model.matches_per_record = kDefaultMatchesPerRecord;
  model.source = ModelSource::kDefaults;
  KeepInOrder(model);
  model.clamped = 0;
  return model;
}

PairingSize PairingSize::Of(Pairing pairing, long new_records,
                            long old_records) {
  PairingSize size;
  size.within = pairing == Pairing::kWithin;
  size.new_records = double(new_records);
  size.old_records = double(size.within ? new_records : old_records);
  return size;
}

double PairingSize::all_pairs() const {
  if (within) return new_records * (new_records - 1) / 2;
  return new_records * old_records;
}

namespace {

using Levels = std::array<std::array<double, kMostLevels>, kFieldCount>;

// The likelihood ratio of a pattern, m over u, as the Scorer weighs it.
double Ratio(const Pattern& p, const ModelParameters& model) {
  Comparison c;
  for (Field field : kFields)
    c[field] = LevelsOf(field)[p.index[size_t(field)]];

  double ratio = 1;
  for (Field field : kFields) {
    size_t i = p.index[size_t(field)];
    if (i == 0) continue;
    const FieldParameters& f = model[field];
    double u = WeighedAtOneAddress(field, c) ? f.u_same_street[i] : f.u[i];
    ratio *= std::max(f.m[i], 1e-12) / std::max(u, 1e-12);
  }
  return ratio * std::exp2(model.address[size_t(BlockStateOf(c))]);
}

// The expected number of true pairs among the candidates when each is
// scored as a pair of the whole pairing: E such that the candidates'
// probabilities, with the prior odds E / (all pairs - E), add up to E.
double ExpectedOverAllPairs(const std::vector<Pattern>& patterns,
                            const ModelParameters& model, double all_pairs,
                            double start) {
  if (all_pairs <= 0 || patterns.empty()) return 0;
  std::vector<double> ratios;
  for (const Pattern& p : patterns) ratios.push_back(Ratio(p, model));
  double expected = std::clamp(start, 1e-3, all_pairs / 2);
  for (int round = 0; round < 500; ++round) {
    double odds = expected / (all_pairs - expected);
    double sum = 0;
    for (size_t k = 0; k < patterns.size(); ++k) {
      const Pattern& p = patterns[k];
      if (p.label >= 0) {
        sum += p.label * p.count;
        continue;
      }
      double r = odds * ratios[k];
      sum += p.count * r / (1 + r);
    }
    sum = std::clamp(sum, 1e-3, all_pairs / 2);
    bool done = std::abs(sum - expected) < 1e-6 * std::max(1.0, expected);
    expected = sum;
    if (done) break;
  }
  return expected;
}

// The likelihood of a pattern's levels of the fields in `free`, blank left
// out.
double Likelihood(const Pattern& p, const Levels& probability,
                  std::initializer_list<Field> free) {
  double l = 1;
  for (Field field : free) {
    size_t i = p.index[size_t(field)];
    if (i > 0) l *= probability[size_t(field)][i];
  }
  return l;
}

// The pairs that are not true pairs start out like the candidates as a
// whole, nearly all of which are not.
Levels StartingU(const std::vector<Pattern>& patterns,
                 std::initializer_list<Field> free) {
  Levels u{};
  for (const Pattern& p : patterns) {
    for (Field field : free) {
      u[size_t(field)][p.index[size_t(field)]] += p.count;
    }
  }
  for (Field field : free) {
    Normalise(u[size_t(field)], field);
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      u[size_t(field)][i] = std::max(u[size_t(field)][i], 1e-6);
    }
  }
  return u;
}

// Keeps the m of each level that tells two people apart at most its
// built-in value (fields/field_rule.h, tells_apart), the other levels
// sharing what it gives up in proportion.
void HoldLevelsThatTellApart(Field field, const ModelParameters& defaults,
                             std::array<double, kMostLevels>& m) {
  std::span<const LevelRule> rules = RuleOf(field).levels;
  double held = 0, free = 0;
  for (size_t i = 1; i <= rules.size(); ++i) {
    if (rules[i - 1].tells_apart) {
      m[i] = std::min(m[i], defaults[field].m[i]);
      held += m[i];
    } else {
      free += m[i];
    }
  }
  if (free <= 0) return;
  for (size_t i = 1; i <= rules.size(); ++i) {
    if (!rules[i - 1].tells_apart) m[i] *= (1 - held) / free;
  }
}

// The state of one session of expectation-maximisation.
struct Estimate {
  Levels& m;
  Levels u;
  double share = 0.5;  // of true pairs among the kept patterns
};

// One round over `kept` (`total` pairs): the expected class of each
// pattern, then m, u and the share from them. Returns the largest change
// of the share or an m.
double Round(const std::vector<const Pattern*>& kept, double total,
             std::initializer_list<Field> free, const ModelParameters& defaults,
             Estimate& e) {
  Levels m_sum{}, u_sum{};
  double matched = 0;
  for (const Pattern* p : kept) {
    double w;
    if (p->label >= 0) {
      w = p->label;
    } else {
      double lm = e.share * Likelihood(*p, e.m, free);
      double lu = (1 - e.share) * Likelihood(*p, e.u, free);
      w = lm + lu > 0 ? lm / (lm + lu) : 0;
    }
    matched += w * p->count;
    for (Field field : free) {
      size_t f = size_t(field);
      m_sum[f][p->index[f]] += w * p->count;
      u_sum[f][p->index[f]] += (1 - w) * p->count;
    }
  }
  double next = std::clamp(matched / total, 1e-9, 1 - 1e-9);
  double change = std::abs(next - e.share);
  e.share = next;
  for (Field field : free) {
    size_t f = size_t(field);
    double mt = 0, ut = 0;
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      mt += m_sum[f][i];
      ut += u_sum[f][i];
    }
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double next_m = (m_sum[f][i] + kPriorTruePairs * defaults[field].m[i]) /
                      (mt + kPriorTruePairs);
      double next_u =
          (u_sum[f][i] + kPriorTruePairs * e.u[f][i]) / (ut + kPriorTruePairs);
      change = std::max(change, std::abs(next_m - e.m[f][i]));
      e.m[f][i] = next_m;
      e.u[f][i] = next_u;
    }
    HoldLevelsThatTellApart(field, defaults, e.m[f]);
  }
  return change;
}

// Two-class expectation-maximisation over the patterns that `take` keeps,
// on the fields in `free` only: the m of those fields (starting from, and
// pulled toward, `m`), and the rounds it took. Pairs decided the same are
// always in, held as true pairs; pairs decided different as not.
template <typename Take>
int Session(const std::vector<Pattern>& patterns, Take take,
            std::initializer_list<Field> free, const ModelParameters& defaults,
            Levels& m) {
  std::vector<const Pattern*> kept;
  double total = 0;
  for (const Pattern& p : patterns) {
    if (p.label == 1 || take(p)) {
      kept.push_back(&p);
      total += p.count;
    }
  }
  if (total < kLeastSessionPairs) return 0;
  Estimate estimate{m, StartingU(patterns, free)};
  int iteration = 0;
  for (; iteration < kMostIterations; ++iteration) {
    if (Round(kept, total, free, defaults, estimate) < 1e-7) break;
  }
  return iteration;
}

Level LevelAt(const Pattern& p, Field field) {
  return LevelsOf(field)[p.index[size_t(field)]];
}

// Whether a name level says two people, whatever else the pair shows.
bool NamesTellApart(Level name) {
  return name == Level::kFamilyNameOnly || name == Level::kOtherGeneration ||
         name == Level::kDifferent;
}

// Two signs of other people that do not look at the address: their
// birthdays differ (a true pair's seldom do, and where people live says
// nothing of when they were born) and their given names plainly do (the
// name shares a word at most: the household's family name). Either sign
// alone is shown by true pairs often enough where birthdays are mistyped.
bool Strangers(const Pattern& p) {
  if (p.label >= 0) return p.label == 0;
  Level birthday = LevelAt(p, Field::kBirthday);
  return (birthday == Level::kDifferent || birthday == Level::kYearsClose) &&
         p.index[size_t(Field::kName)] >=
             LevelIndex(Field::kName, Level::kSharedWord);
}

// The name's u at one address for the levels the strangers cannot show
// (they were picked by their names differing): what the household explains
// of such an agreement is the family name, so each such level's u is the
// random pairs' u times how much more often people at one address share a
// word of their names than random pairs do. The learned levels keep their
// shares of the rest. An exact name is at least `namesakes`, the share of
// people of one name among the other people at one address (fathers and
// sons: OneNameAtOneAddress).
void NameAtOneAddress(FieldParameters& f, double namesakes) {
  const size_t shared = size_t(LevelIndex(Field::kName, Level::kSharedWord));
  const size_t exact = size_t(LevelIndex(Field::kName, Level::kExact));
  const size_t levels = LevelsOf(Field::kName).size();
  double factor = std::max(1.0, f.u_same_street[shared] / f.u[shared]);
  double better = 0;
  for (size_t i = 1; i < shared; ++i) {
    f.u_same_street[i] = std::min(f.u[i] * factor, f.u_same_street[shared]);
    if (i == exact) {
      f.u_same_street[i] = std::max(f.u_same_street[i], namesakes);
    }
    better += f.u_same_street[i];
  }
  double rest = 0;
  for (size_t i = shared; i < levels; ++i) rest += f.u_same_street[i];
  for (size_t i = shared; i < levels && rest > 0; ++i) {
    f.u_same_street[i] *= (1 - better) / rest;
  }
}

// At one address an agreement is no rarer than between two records taken
// at random: u_same_street of each agreeing level at least its u, the
// disagreement taking what is left.
void NoRarerThanRandom(FieldParameters& f, Field field) {
  const size_t last = LevelsOf(field).size() - 1;
  double agreeing = 0;
  for (size_t i = 1; i < last; ++i) {
    f.u_same_street[i] = std::max(f.u_same_street[i], f.u[i]);
    agreeing += f.u_same_street[i];
  }
  f.u_same_street[last] = std::max(1 - agreeing, kLeastShare);
  Normalise(f.u_same_street, field);
}

Comparison ComparisonOfPattern(const Pattern& p) {
  Comparison c;
  for (Field field : kFields) c[field] = LevelAt(p, field);
  return c;
}

std::vector<WeighedPattern> Weighed(const PatternCounts& counts) {
  std::vector<WeighedPattern> out;
  for (const PatternCounts::Entry& e : counts.Entries()) {
    out.push_back({e.comparison, double(e.count)});
  }
  return out;
}

// The likelihood ratio of a pattern's fields outside the address block
// (the name and the birthday), as the Scorer weighs them.
double RatioOutsideBlock(const Pattern& p, const ModelParameters& model) {
  Comparison c = ComparisonOfPattern(p);
  double ratio = 1;
  for (Field field : kFields) {
    size_t i = p.index[size_t(field)];
    if (i == 0 || std::find(kBlockFields.begin(), kBlockFields.end(), field) !=
                      kBlockFields.end()) {
      continue;
    }
    const FieldParameters& f = model[field];
    double u = WeighedAtOneAddress(field, c) ? f.u_same_street[i] : f.u[i];
    ratio *= std::max(f.m[i], 1e-12) / std::max(u, 1e-12);
  }
  return ratio;
}

// The address block's corrections learned from the candidates: each
// candidate weighed by its probability of being a true pair as its name
// and birthday tell it (a decided one by its verdict), the corrections
// taken from those weights and the random pairs. Judged without the
// address, a move of people told apart by name and birthday is seen as
// often as it happens, however unlikely the fields' own weights make it;
// namesakes who share nothing else are not taken for movers. Judged with
// it, a rare move would first be made unlikely by its own state and then
// be learned from as unlikely, each round less, until a move cost as
// much as the fields' disagreements counted one by one. The prior odds
// come from the expected number of true pairs, worked out again with the
// corrections until they settle.
void LearnAddressBlock(const std::vector<Pattern>& patterns,
                       const PatternCounts& random, double all_pairs,
                       double start, ModelParameters& model) {
  const std::vector<WeighedPattern> random_patterns = Weighed(random);
  std::vector<WeighedPattern> weighed;
  double expected = start;
  for (int round = 0; round < 10; ++round) {
    expected = ExpectedOverAllPairs(patterns, model, all_pairs, expected);
    if (expected <= 0) return;
    double odds = expected / (all_pairs - expected);
    weighed.clear();
    for (const Pattern& p : patterns) {
      double r = odds * RatioOutsideBlock(p, model);
      double w = p.label >= 0 ? p.label : r / (1 + r);
      weighed.push_back({ComparisonOfPattern(p), w * p.count});
    }
    const std::array<double, kBlockStates> before = model.address;
    model.address = BlockCorrections(weighed, random_patterns, model);
    KeepBlockInOrder(model);
    double change = 0;
    for (int s = 0; s < kBlockStates; ++s) {
      change = std::max(change,
                        std::abs(model.address[size_t(s)] - before[size_t(s)]));
    }
    if (change < 0.01) return;
  }
}

// m of the address block's fields from the candidates, each weighed by how
// likely its name and birthday make it a true pair (a decided one by its
// verdict). Expectation-maximisation over the candidates whose name and
// birthday agree takes those who moved for another class, and a moved
// zip code then weighs as if it never happened to one person; the name
// and birthday do not look at the address, so among the pairs they pick
// a move is seen as often as it happens. Two rounds: the expected number
// of true pairs, and so the prior odds, moves with the m it gives.
void AddressMFromPersonFields(const std::vector<Pattern>& patterns,
                              double all_pairs, double start, bool whole,
                              ModelParameters& model) {
  const ModelParameters defaults = DefaultParameters();
  double expected = start;
  for (int round = 0; round < 2; ++round) {
    expected = ExpectedOverAllPairs(patterns, model, all_pairs, expected);
    if (expected <= 0) return;
    const double odds = expected / (all_pairs - expected);
    Levels sums{};
    for (const Pattern& p : patterns) {
      double r = odds * (whole ? Ratio(p, model) : RatioOutsideBlock(p, model));
      double w = p.label >= 0 ? p.label : r / (1 + r);
      for (Field field : kBlockFields) {
        size_t i = p.index[size_t(field)];
        if (i > 0) sums[size_t(field)][i] += w * p.count;
      }
    }
    for (Field field : kBlockFields) {
      const size_t f = size_t(field);
      double total = 0;
      for (size_t i = 1; i < LevelsOf(field).size(); ++i) total += sums[f][i];
      for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
        model[field].m[i] =
            (sums[f][i] + kPriorTruePairs * defaults[field].m[i]) /
            (total + kPriorTruePairs);
      }
      Normalise(model[field].m, field);
    }
    KeepInOrder(model);
  }
}

// The share of people of one exact name among the other people at one
// address, by moments: of the candidates at one address whose names agree
// exactly and whose birthdays differ, those that are more than the true
// pairs' share of birthdays that differ (m of birthday different over m of
// exact, times those whose birthdays agree) predicts; over the strangers
// there, `strangers` pairs' worth.
double OneNameAtOneAddress(const std::vector<Pattern>& patterns,
                           const ModelParameters& model, double strangers) {
  const size_t exact = size_t(LevelIndex(Field::kBirthday, Level::kExact));
  const size_t different =
      size_t(LevelIndex(Field::kBirthday, Level::kDifferent));
  double same_day = 0, other_day = 0;
  for (const Pattern& p : patterns) {
    if (p.label == 1 || LevelAt(p, Field::kName) != Level::kExact ||
        !WeighedAtOneAddress(Field::kName, ComparisonOfPattern(p))) {
      continue;
    }
    size_t b = p.index[size_t(Field::kBirthday)];
    if (b == exact) same_day += p.count;
    if (b == different) other_day += p.count;
  }
  const FieldParameters& birthday = model[Field::kBirthday];
  double typed_apart =
      same_day * birthday.m[different] / std::max(birthday.m[exact], 1e-9);
  double excess = std::max(0.0, other_day - typed_apart);
  return excess / (strangers + excess + kPriorSameStreetPairs);
}

// u of the fields that depend on the street, among pairs at one address:
// from `counts` (pairs known to be other people) where given, else from the
// candidates that two signs call other people (Strangers; for the birthday
// itself, those whose names tell them apart); pulled toward the built-in
// values.
void SameStreetU(const std::vector<Pattern>& patterns,
                 const PatternCounts* counts, ModelParameters& model) {
  const ModelParameters defaults = DefaultParameters();
  Levels sums{};
  auto add_field = [&](Field field, const Comparison& c, double count) {
    if (WeighedAtOneAddress(field, c) && c[field] != Level::kBlank) {
      sums[size_t(field)][IndexOf(field, c[field])] += count;
    }
  };
  auto add = [&](const Comparison& c, double count) {
    for (Field field : kFields) add_field(field, c, count);
  };
  if (counts != nullptr) {
    for (const PatternCounts::Entry& e : counts->Entries()) {
      add(e.comparison, double(e.count));
    }
  } else {
    for (const Pattern& p : patterns) {
      Comparison c;
      for (Field field : kFields) c[field] = LevelAt(p, field);
      if (p.label == 0) {
        add(c, p.count);
        continue;
      }
      if (p.label > 0) continue;
      const bool strangers_here = Strangers(p);
      for (Field field : kFields) {
        bool strangers = field == Field::kBirthday
                             ? NamesTellApart(c[Field::kName])
                             : strangers_here;
        if (strangers) add_field(field, c, p.count);
      }
    }
  }
  for (Field field : kFields) {
    FieldParameters& f = model[field];
    if (!DependsOnStreet(field)) {
      f.u_same_street = f.u;
      continue;
    }
    double total = 0;
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      total += sums[size_t(field)][i];
    }
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      f.u_same_street[i] =
          (sums[size_t(field)][i] +
           kPriorSameStreetPairs * defaults[field].u_same_street[i]) /
          (total + kPriorSameStreetPairs);
    }
    Normalise(f.u_same_street, field);
    if (field == Field::kName && counts == nullptr) {
      NameAtOneAddress(f, OneNameAtOneAddress(patterns, model, total));
    }
    NoRarerThanRandom(f, field);
  }
}

// The verdicts enter beside the estimate, as pseudo-counts: the estimate
// of each field weighs as many pairs as the model expects true pairs among
// the candidates with that field filled in, each level holding its share
// of them, and each verdict corrects what the estimate counted of its own
// pair: a pair decided the same adds what the model had not yet counted of
// it as a true pair (1 - its probability), a pair decided different takes
// back what it had.
//
// Reviewers decide the pairs at the top of the list and near the
// threshold, where the few true pairs of a rare level gather: there one
// verdict stands for few pairs like it, and a level the estimate holds at a
// tenth of a pair would take a single verdict as ten times the board's
// evidence. So the verdicts that show a level (k of them) move its share
// by at most a factor of 1 + k / kVerdictsPerDoubling either way, and no
// level of a field, once the shares are brought back to a sum of 1, moves
// by more than 1 + K / kVerdictsPerDoubling for the K verdicts with the
// field filled in. Ten verdicts move no weight by more than a bit; hundreds
// can correct a level the board alone got badly wrong.
constexpr double kVerdictsPerDoubling = 10;

// The posterior of each pattern being a true pair under `model`, with the
// prior odds of `expected` true pairs among `all_pairs`.
std::vector<double> Posteriors(const std::vector<Pattern>& patterns,
                               const ModelParameters& model, double expected,
                               double all_pairs) {
  std::vector<double> w;
  w.reserve(patterns.size());
  double odds = all_pairs > expected ? expected / (all_pairs - expected) : 1;
  for (const Pattern& p : patterns) {
    double r = odds * Ratio(p, model);
    w.push_back(std::isfinite(r) ? r / (1 + r) : 1.0);
  }
  return w;
}

// m scaled level by level by `ratio`, each factor held within its level's
// [low, high] and all multiplied by the one number that keeps the shares
// adding up to 1 (found by bisection: the sum grows with it).
void MoveWithin(std::array<double, kMostLevels>& m,
                const std::array<double, kMostLevels>& ratio,
                const std::array<double, kMostLevels>& low,
                const std::array<double, kMostLevels>& high, Field field) {
  const size_t levels = LevelsOf(field).size();
  auto moved = [&](double scale, size_t i) {
    return m[i] * std::clamp(scale * ratio[i], low[i], high[i]);
  };
  auto sum = [&](double scale) {
    double s = 0;
    for (size_t i = 1; i < levels; ++i) s += moved(scale, i);
    return s;
  };
  double below = 1e-12, above = 1e12;
  for (int round = 0; round < 200; ++round) {
    double mid = std::sqrt(below * above);
    (sum(mid) < 1 ? below : above) = mid;
  }
  std::array<double, kMostLevels> next = m;
  for (size_t i = 1; i < levels; ++i) next[i] = moved(below, i);
  m = next;
  Normalise(m, field);
}

// By how much the verdicts' `change` moves each level's share of the
// estimate's `counted` true pairs (blank left out). False when the field
// has nothing counted.
bool LevelRatios(const std::array<double, kMostLevels>& counted,
                 const std::array<double, kMostLevels>& change, Field field,
                 std::array<double, kMostLevels>& ratio) {
  double before = 0, after = 0;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
    before += counted[i];
    after += std::max(counted[i] + change[i], 0.0);
  }
  if (before <= 0 || after <= 0) return false;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
    double share = counted[i] / before;
    double next = std::max(counted[i] + change[i], 0.0) / after;
    ratio[i] = share > 0 ? next / share : (next > 0 ? 1e12 : 1);
  }
  return true;
}

// m of `model` moved by the verdicts in `decided` (labelled patterns), the
// estimate being `model` learned from `board` alone, which expects
// `expected` true pairs among `all_pairs`.
void NudgeByVerdicts(const std::vector<Pattern>& board,
                     const std::vector<Pattern>& decided, double expected,
                     double all_pairs, ModelParameters& model) {
  if (decided.empty()) return;
  // What the estimate counts of the candidates as true pairs, level by
  // level: each candidate as likely as the model makes it.
  Levels counted{};
  const std::vector<double> w = Posteriors(board, model, expected, all_pairs);
  for (size_t k = 0; k < board.size(); ++k) {
    for (Field field : kFields) {
      counted[size_t(field)][board[k].index[size_t(field)]] +=
          w[k] * board[k].count;
    }
  }
  Levels change{}, shown{};
  const std::vector<double> v = Posteriors(decided, model, expected, all_pairs);
  for (size_t k = 0; k < decided.size(); ++k) {
    const Pattern& p = decided[k];
    double delta = (p.label == 1 ? 1 - v[k] : -v[k]) * p.count;
    for (Field field : kFields) {
      size_t i = p.index[size_t(field)];
      change[size_t(field)][i] += delta;
      shown[size_t(field)][i] += p.count;
    }
  }
  for (Field field : kFields) {
    std::array<double, kMostLevels> ratio{}, low{}, high{};
    if (!LevelRatios(counted[size_t(field)], change[size_t(field)], field,
                     ratio)) {
      continue;
    }
    double of_field = 0;
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      of_field += shown[size_t(field)][i];
    }
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double most = 1 + shown[size_t(field)][i] / kVerdictsPerDoubling;
      ratio[i] = std::clamp(ratio[i], 1 / most, most);
      high[i] = 1 + of_field / kVerdictsPerDoubling;
      low[i] = 1 / high[i];
    }
    MoveWithin(model[field].m, ratio, low, high, field);
  }
}

// The candidates' patterns to learn from: the undecided ones and the
// decided ones counted among them as if undecided, so that the estimate is
// the board's alone; the decided ones with their labels in `decided`.
std::vector<Pattern> BoardPatterns(const LearnInput& input,
                                   std::vector<Pattern>& decided) {
  std::vector<Pattern> patterns;
  Collect(input.unlabelled, -1, patterns);
  Collect(input.same, 1, decided);
  Collect(input.different, 0, decided);
  for (Pattern p : decided) {
    p.label = -1;
    patterns.push_back(p);
  }
  return patterns;
}

// m of a learned `model` moved by the verdicts (NudgeByVerdicts), and the
// expected number of true pairs with the decided pairs (the last of
// `patterns`, labelled in `decided`) counted at their answer.
double WithVerdicts(const std::vector<Pattern>& patterns,
                    const std::vector<Pattern>& decided, bool learned,
                    const PairingSize& size, ModelParameters& model) {
  const double all_pairs = size.all_pairs();
  const double start = kDefaultMatchesPerRecord * size.new_records;
  if (learned && !decided.empty()) {
    NudgeByVerdicts(patterns, decided,
                    ExpectedOverAllPairs(patterns, model, all_pairs, start),
                    all_pairs, model);
  }
  std::vector<Pattern> counted(patterns.begin(),
                               patterns.end() - ptrdiff_t(decided.size()));
  counted.insert(counted.end(), decided.begin(), decided.end());
  return ExpectedOverAllPairs(counted, model, all_pairs, start);
}

}  // namespace

namespace {

using Column = std::array<double, kMostLevels>;

// Ratios this close count as equal: the model file's nine digits, read
// back, must not be clamped again.
constexpr double kSlack = 1e-6;

// Raises every share of `p` below kLeastShare to it, normalised again.
void Floor(Column& p, Field field) {
  bool raised = false;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
    if (p[i] < kLeastShare) {
      p[i] = kLeastShare;
      raised = true;
    }
  }
  if (raised) Normalise(p, field);
}

double Bits(double m, double u) {
  return std::log2(std::max(m, 1e-12) / std::max(u, 1e-12));
}

// Pool-adjacent-violators over the field's levels, best first: the ratio
// m / d never grows from a level to a worse one. Moves m (`move_m`) or d
// within each pooled run, so that neither column's sum changes.
void Pool(Column& m, Column& d, Field field, bool move_m) {
  struct Run {
    size_t from, to;
    double m, d;
    double ratio() const { return m / d; }
  };
  std::vector<Run> runs;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
    runs.push_back({i, i + 1, m[i], d[i]});
    while (runs.size() >= 2 &&
           runs.back().ratio() > runs[runs.size() - 2].ratio() * (1 + kSlack)) {
      Run last = runs.back();
      runs.pop_back();
      runs.back().to = last.to;
      runs.back().m += last.m;
      runs.back().d += last.d;
    }
  }
  for (const Run& run : runs) {
    if (run.to - run.from < 2) continue;
    for (size_t i = run.from; i < run.to; ++i) {
      if (move_m) {
        m[i] = run.ratio() * d[i];
      } else {
        d[i] = m[i] / run.ratio();
      }
    }
  }
}

// A disagreement adds no weight: where `different` has m above d, m is
// lowered to d (its excess shared over the other levels by their m) or d
// raised to m (the other levels' d lowered by one factor); both keep the
// order and the sums.
void CapDifferent(Column& m, Column& d, Field field, bool move_m) {
  size_t last = LevelsOf(field).size() - 1;
  if (m[last] <= d[last] * (1 + kSlack)) return;
  double rest_m = 0, rest_d = 0;
  for (size_t i = 1; i < last; ++i) {
    rest_m += m[i];
    rest_d += d[i];
  }
  if (move_m) {
    if (rest_m <= 0) return;
    double scale = (rest_m + m[last] - d[last]) / rest_m;
    for (size_t i = 1; i < last; ++i) m[i] *= scale;
    m[last] = d[last];
  } else {
    if (rest_d <= 0) return;
    double scale = (rest_d - (m[last] - d[last])) / rest_d;
    for (size_t i = 1; i < last; ++i) d[i] *= scale;
    d[last] = m[last];
  }
}

// How many levels weigh less in `after` than in `before`.
int Lowered(const Column& m0, const Column& d0, const Column& m1,
            const Column& d1, Field field) {
  int lowered = 0;
  for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
    if (Bits(m1[i], d1[i]) < Bits(m0[i], d0[i]) - 2 * kSlack) ++lowered;
  }
  return lowered;
}

}  // namespace

int KeepInOrder(ModelParameters& model) {
  int lowered = 0;
  for (Field field : kFields) {
    FieldParameters& f = model[field];
    const FieldParameters before = f;
    Floor(f.m, field);
    Floor(f.u, field);
    Pool(f.m, f.u, field, true);
    CapDifferent(f.m, f.u, field, true);
    lowered += Lowered(before.m, before.u, f.m, f.u, field);
    if (!DependsOnStreet(field)) {
      f.u_same_street = f.u;
      continue;
    }
    Floor(f.u_same_street, field);
    Pool(f.m, f.u_same_street, field, false);
    CapDifferent(f.m, f.u_same_street, field, false);
    lowered +=
        Lowered(before.m, before.u_same_street, f.m, f.u_same_street, field);
  }
  lowered += KeepBlockInOrder(model);
  model.clamped = lowered;
  return lowered;
}

bool DependsOnStreet(Field field) {
  return RuleOf(field).household != Household::kAsAnyPair;
}

bool AtOneAddress(const Comparison& c) {
  return c[Field::kStreet] == Level::kExact;
}

bool OnOnePhone(const Comparison& c) {
  Level phone = c[Field::kPhone];
  return phone == Level::kAllDigits || phone == Level::kLast7;
}

bool WeighedAtOneAddress(Field field, const Comparison& c) {
  switch (RuleOf(field).household) {
    case Household::kAsAnyPair:
      return false;
    case Household::kAtOneAddress:
      return AtOneAddress(c);
    case Household::kAtAddressOrPhone:
      return AtOneAddress(c) || OnOnePhone(c);
    case Household::kKinAtAddressOrPhone:
      return (AtOneAddress(c) || OnOnePhone(c)) && NamesOfKin(c[Field::kName]);
  }
  return false;
}

ModelParameters Learn(const LearnInput& input) {
  ModelParameters defaults = DefaultParameters();
  std::vector<Pattern> decided;
  std::vector<Pattern> patterns = BoardPatterns(input, decided);
  double candidates = 0;
  for (const Pattern& p : patterns) candidates += p.count;
  uint64_t random = input.random != nullptr ? input.random->total() : 0;
  bool learn = candidates >= double(kLeastCandidatesToLearn) &&
               random >= uint64_t(kLeastRandomPairsToLearn);

  ModelParameters model = defaults;
  if (learn) {
    Levels u = Shares(*input.random, defaults, kPriorRandomPairs, false);
    Levels m{};
    for (Field field : kFields) m[size_t(field)] = defaults[field].m;
    // Where name and birthday agree nearly every candidate is a true pair:
    // there the street, phone and lines show how true pairs differ.
    int rounds = Session(
        patterns,
        [](const Pattern& p) {
          Level name = LevelAt(p, Field::kName);
          return (name == Level::kExact || name == Level::kTokensSwapped) &&
                 LevelAt(p, Field::kBirthday) == Level::kExact;
        },
        {Field::kStreet, Field::kPhone, Field::kLine2, Field::kLine4}, defaults,
        m);
    // Where street and phone agree, the candidates are true pairs and
    // people of one household: the name and birthday tell them apart.
    rounds += Session(
        patterns,
        [](const Pattern& p) {
          return LevelAt(p, Field::kStreet) == Level::kExact &&
                 LevelAt(p, Field::kPhone) == Level::kAllDigits;
        },
        {Field::kName, Field::kBirthday}, defaults, m);
    for (Field field : kFields) {
      model[field].m = m[size_t(field)];
      model[field].u = u[size_t(field)];
      Normalise(model[field].m, field);
      Normalise(model[field].u, field);
    }
    model.iterations = rounds;
  }
  if (learn) SameStreetU(patterns, nullptr, model);
  KeepInOrder(model);
  if (learn) {
    // m of the block's fields first from what the name and birthday say,
    // then from every field and the block's corrections: expectation-
    // maximisation started where a move is not yet unlikely. The
    // corrections each time from the name and birthday alone
    // (LearnAddressBlock).
    const double start = kDefaultMatchesPerRecord * input.size.new_records;
    for (bool whole : {false, true}) {
      AddressMFromPersonFields(patterns, input.size.all_pairs(), start, whole,
                               model);
      LearnAddressBlock(patterns, *input.random, input.size.all_pairs(), start,
                        model);
    }
  }
  model.source = learn ? ModelSource::kLearned : ModelSource::kDefaults;
  model.candidates = uint64_t(candidates);
  double expected = WithVerdicts(patterns, decided, learn, input.size, model);
  model.candidate_match_share = candidates > 0 ? expected / candidates : 0;
  if (candidates > 0 && input.size.new_records > 0) {
    model.matches_per_record = expected / input.size.new_records;
  } else {
    model.matches_per_record = kDefaultMatchesPerRecord;
  }
  return model;
}

ModelParameters Counted(const PatternCounts& true_pairs,
                        const PatternCounts& random, PairingSize size) {
  ModelParameters defaults = DefaultParameters();
  ModelParameters model;
  auto m = Shares(true_pairs, defaults, kPriorTruePairs, true);
  auto u = Shares(random, defaults, kPriorRandomPairs, false);
  for (Field field : kFields) {
    model[field].m = m[size_t(field)];
    model[field].u = u[size_t(field)];
    Normalise(model[field].m, field);
    Normalise(model[field].u, field);
  }
  SameStreetU({}, &random, model);
  KeepInOrder(model);
  model.address = BlockCorrections(Weighed(true_pairs), Weighed(random), model);
  KeepBlockInOrder(model);
  model.source = ModelSource::kLearned;
  model.candidates = true_pairs.total();
  model.candidate_match_share = 1;
  model.matches_per_record =
      size.new_records > 0 ? double(true_pairs.total()) / size.new_records : 0;
  return model;
}

namespace {

uint64_t NameHash(std::string_view name) { return Fnv1a64(name); }

// The slot of the given name of `name` (its first word, where it has two
// words or more, the first more than an initial), or -1 when it has none.
// A short form counts as the full name it stands for: LIZ and LISA are
// both ELIZABETH, as the name's levels take them.
long GivenNameSlot(std::string_view name) {
  size_t space = name.find(' ');
  if (space == std::string_view::npos || space < 2) return -1;
  return long(Fnv1a64(FullNameOf(name.substr(0, space))) %
              TermCounts::kGivenNameSlots);
}

size_t BirthdayIndex(const Birthday& b) {
  return (size_t(b.month) * 32 + b.day) * 101 + b.year;
}
constexpr size_t kBirthdayIndexes = 13 * 32 * 101;

}  // namespace

size_t TermCounts::HeldBytes(long records) {
  return size_t(records) * sizeof(uint64_t);
}

void TermCounts::Reserve(long records) { names_.reserve(size_t(records)); }

void TermCounts::Add(const Person& old) {
  ++records_;
  if (!old.name.blank()) names_.push_back(NameHash(old.name.view()));
  if (!old.birthday.blank()) {
    if (birthdays_.empty()) birthdays_.resize(kBirthdayIndexes);
    ++birthdays_[BirthdayIndex(old.birthday)];
  }
  if (long slot = GivenNameSlot(old.name.view()); slot >= 0) {
    if (given_.empty()) given_.resize(kGivenNameSlots);
    ++given_[size_t(slot)];
  }
}

void TermCounts::Merge(TermCounts&& other) {
  records_ += other.records_;
  names_.insert(names_.end(), other.names_.begin(), other.names_.end());
  if (!other.birthdays_.empty()) {
    if (birthdays_.empty()) birthdays_.resize(kBirthdayIndexes);
    for (size_t i = 0; i < kBirthdayIndexes; ++i) {
      birthdays_[i] += other.birthdays_[i];
    }
  }
  if (!other.given_.empty()) {
    if (given_.empty()) given_.resize(kGivenNameSlots);
    for (size_t i = 0; i < kGivenNameSlots; ++i) given_[i] += other.given_[i];
  }
  other = TermCounts();
}

void TermCounts::Seal() { std::sort(names_.begin(), names_.end()); }

uint32_t TermCounts::NameCount(const Person& person) const {
  if (person.name.blank()) return 0;
  auto range = std::equal_range(names_.begin(), names_.end(),
                                NameHash(person.name.view()));
  return uint32_t(range.second - range.first);
}

uint32_t TermCounts::BirthdayCount(const Person& person) const {
  if (person.birthday.blank() || birthdays_.empty()) return 0;
  return birthdays_[BirthdayIndex(person.birthday)];
}

uint32_t TermCounts::GivenNameCount(const Person& person) const {
  long slot = GivenNameSlot(person.name.view());
  if (slot < 0 || given_.empty()) return 0;
  return given_[size_t(slot)];
}

double ProbabilityOfScore(int32_t tenths) {
  double odds = std::exp2(double(tenths) / 10.0);
  return odds / (1.0 + odds);
}

double PairScore::probability() const { return ProbabilityOfScore(score); }

int32_t ScoreAbove(double probability) {
  if (probability <= 0) return INT32_MIN;
  if (probability >= 1) return INT32_MAX;
  double score = std::log2(probability / (1 - probability));
  int32_t tenths = int32_t(std::floor(score * 10.0)) - 1;
  while (ProbabilityOfScore(tenths) <= probability) ++tenths;
  return tenths;
}

namespace {

int16_t Tenths(double value) {
  return int16_t(std::clamp(std::lround(value * 10.0), -30000L, 30000L));
}

}  // namespace

Scorer::Scorer(const ModelParameters& model, PairingSize size,
               const TermCounts* terms)
    : model_(model),
      terms_(terms),
      old_records_(size.old_records),
      within_(size.within) {
  for (Field field : kFields) {
    size_t f = size_t(field);
    for (size_t i = 1; i < LevelsOf(field).size(); ++i) {
      double m = std::max(model[field].m[i], 1e-12);
      double u = std::max(model[field].u[i], 1e-12);
      weights_[f][i] = Tenths(std::log2(m / u));
      double same = std::max(model[field].u_same_street[i], 1e-12);
      same_street_[f][i] =
          DependsOnStreet(field) ? Tenths(std::log2(m / same)) : weights_[f][i];
    }
  }
  for (int state = 0; state < kBlockStates; ++state) {
    address_[size_t(state)] = Tenths(model.address[size_t(state)]);
  }
  exact_u_[0] =
      model[Field::kName].u[size_t(LevelIndex(Field::kName, Level::kExact))];
  exact_u_[1] = model[Field::kBirthday]
                    .u[size_t(LevelIndex(Field::kBirthday, Level::kExact))];
  given_name_u_ =
      model[Field::kName]
          .u[size_t(LevelIndex(Field::kName, Level::kGivenNameOnly))];
  double all = size.all_pairs();
  double expected = model.matches_per_record * size.new_records;
  if (all > 0) {
    expected = std::clamp(expected, std::min(0.1, all / 2), all / 2);
    prior_ = Tenths(std::log2(expected / (all - expected)));
  }
}

int16_t Scorer::Weight(Field field, Level level, bool at_one_address) const {
  int index = LevelIndex(field, level);
  if (index <= 0) return 0;
  const auto& weights = at_one_address ? same_street_ : weights_;
  return weights[size_t(field)][size_t(index)];
}

int32_t Scorer::WeightsOf(const Comparison& comparison) const {
  int32_t total = address_[size_t(BlockStateOf(comparison))];
  for (Field field : kFields) {
    const auto& weights =
        WeighedAtOneAddress(field, comparison) ? same_street_ : weights_;
    int index = LevelIndex(field, comparison[field]);
    total += index > 0 ? weights[size_t(field)][size_t(index)] : 0;
  }
  return total;
}

Scorer::Shares Scorer::SharesOf(Field field,
                                const Comparison& comparison) const {
  Shares shares;
  int index = LevelIndex(field, comparison[field]);
  if (index <= 0) return shares;
  const FieldParameters& f = model_[field];
  shares.household = WeighedAtOneAddress(field, comparison);
  shares.m = f.m[size_t(index)];
  shares.u =
      shares.household ? f.u_same_street[size_t(index)] : f.u[size_t(index)];
  return shares;
}

PairScore Scorer::Score(const Comparison& comparison, const Person& fresh,
                        const Person& old) const {
  PairScore score;
  score.prior = prior_;
  int32_t total = prior_;
  for (Field field : kFields) {
    const auto& weights =
        WeighedAtOneAddress(field, comparison) ? same_street_ : weights_;
    int index = LevelIndex(field, comparison[field]);
    int16_t weight = index > 0 ? weights[size_t(field)][size_t(index)] : 0;
    score.weights[size_t(field)] = weight;
    total += weight;
  }
  score.address = address_[size_t(BlockStateOf(comparison))];
  total += score.address;
  score.term_frequency = TermTenths(Terms(comparison, fresh, old));
  total += score.term_frequency;
  score.score = total;
  return score;
}

int16_t Scorer::TermTenths(const TermParts& parts, bool with_name) {
  if (!parts.used) return 0;
  double bits = parts.birthday_bits + (with_name ? parts.name_bits : 0);
  return Tenths(std::clamp(bits, -kMostTermBits, kMostTermBits));
}

double Scorer::MostGivenNameBits() const {
  if (terms_ == nullptr || old_records_ < kLeastTermRecords) return 0;
  double others = within_ ? old_records_ - 1 : old_records_;
  return given_name_u_ > 0 ? std::max(0.0, std::log2(given_name_u_ * others))
                           : 0.0;
}

TermParts Scorer::Terms(const Comparison& comparison, const Person& fresh,
                        const Person& old) const {
  TermParts parts;
  if (terms_ == nullptr || old_records_ < kLeastTermRecords) return parts;
  parts.used = true;
  parts.records = old_records_;
  // An exact agreement weighs log2(m / u) with u the share of old records
  // holding the value (the other records, within one file), not the share
  // of random pairs agreeing on any value.
  double others = within_ ? old_records_ - 1 : old_records_;
  auto bits = [&](uint32_t count, double exact_u) {
    double holders = std::max(double(count) - (within_ ? 1 : 0), 1.0);
    return exact_u > 0 ? std::log2(exact_u / (holders / others)) : 0.0;
  };
  if (comparison[Field::kName] == Level::kExact) {
    parts.name_holders = terms_->NameCount(old);
    parts.name_bits = bits(parts.name_holders, exact_u_[0]);
  } else if (comparison[Field::kName] == Level::kGivenNameOnly) {
    // u of the level is the share of random pairs whose given names agree,
    // about the average share of old records holding one; this given
    // name's own share takes its place.
    // Counted by the new record's given name, which the old one shares (as
    // the full name both stand for): a pass that scores again from the
    // comparisons alone has the new record only.
    parts.given_name = true;
    parts.name_holders = terms_->GivenNameCount(fresh);
    if (parts.name_holders > 0) {
      parts.name_bits = bits(parts.name_holders, given_name_u_);
    }
  }
  if (comparison[Field::kBirthday] == Level::kExact) {
    parts.birthday_holders = terms_->BirthdayCount(old);
    parts.birthday_bits = bits(parts.birthday_holders, exact_u_[1]);
  }
  return parts;
}

void ScoreTally::Add(int32_t tenths) {
  ++counts_[size_t(std::clamp(tenths, kLowest, kHighest) - kLowest)];
  ++pairs_;
}

void ScoreTally::Merge(const ScoreTally& other) {
  for (size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
  pairs_ += other.pairs_;
}

double ScoreTally::ExpectedTrue() const {
  double sum = 0;
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] != 0) {
      sum += double(counts_[i]) * ProbabilityOfScore(int32_t(i) + kLowest);
    }
  }
  return sum;
}

double ScoreTally::FalseDiscoveryRate(double threshold) const {
  double above = 0, wrong = 0;
  for (size_t i = 0; i < counts_.size(); ++i) {
    double p = ProbabilityOfScore(int32_t(i) + kLowest);
    if (counts_[i] == 0 || p <= threshold) continue;
    above += double(counts_[i]);
    wrong += double(counts_[i]) * (1 - p);
  }
  return above > 0 ? wrong / above : 0;
}

double ScoreTally::FalseNegativeRate(double threshold, double unseen) const {
  double all = unseen, below = unseen;
  for (size_t i = 0; i < counts_.size(); ++i) {
    double p = ProbabilityOfScore(int32_t(i) + kLowest);
    if (counts_[i] == 0) continue;
    all += double(counts_[i]) * p;
    if (p <= threshold) below += double(counts_[i]) * p;
  }
  return all > 0 ? below / all : 0;
}

uint64_t ScoreTally::Between(int32_t from, int32_t to) const {
  uint64_t sum = 0;
  for (int32_t t = std::max(from, kLowest); t < to && t <= kHighest; ++t) {
    sum += counts_[size_t(t - kLowest)];
  }
  return sum;
}

}  // namespace bbs

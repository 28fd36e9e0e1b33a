// The Fellegi-Sunter model that turns a pair's comparison levels into a
// score: for each field and level, m (how often a true pair shows the level)
// and u (how often two random records do), each level weighing
// log2(m / u), a blank field weighing nothing; the prior, log2 of the odds
// that a pair of the pairing is a true pair before its fields are looked at;
// and the term-frequency adjustment, by which an exact agreement on a rare
// name or birthday weighs more than one on a common name or 01/01/70.
//
//   score       = prior + the fields' weights + the address block's
//                 correction + the term-frequency term
//   probability = 2^score / (1 + 2^score)
//
// Every part is rounded to tenths before it is added, so the parts printed
// to 0.1 always add up to the printed score.
//
// The address block (street, phone, line 2, line 4: address_block.h) has a
// correction for fields that one event changes together.
//
// Learning needs no labels: u comes from the comparison levels of random
// pairs of the pairing (u_same_street from the candidates at one address
// whose birthdays differ and whose given names plainly do: two signs of
// other people that do not look at the address; for the birthday, those
// whose names tell them apart), and m from
// expectation-maximisation over the candidates' comparison patterns (how many
// candidates show each combination of levels; the work does not grow with the
// number of candidates), in two rounds as households require: m of the street,
// phone and lines over the candidates whose name and birthday agree, m of the
// name and birthday over those whose street and phone agree. A blank field
// is missing data there too. The expected number of true pairs is then the
// one at which the candidates' probabilities add up to it; the address
// block's corrections come from the candidates weighed by what their name
// and birthday say (the block's own fields would make a rare move unlikely
// and learn it so) against the random pairs, a few rounds of the two in
// turn (LearnAddressBlock). Pairs a reviewer
// decided are learned from as undecided candidates; their verdicts then
// move m beside that estimate, as pseudo-counts, each level by no more
// than the verdicts that show it allow (model.cc, NudgeByVerdicts): ten
// verdicts move no weight by more than a bit. They never move u, since
// decided pairs are no random sample. Below kLeastCandidatesToLearn
// candidates, or
// kLeastRandomPairsToLearn random pairs, the built-in defaults are used
// instead (DefaultParameters).
#ifndef BBS_DUPREVIEW_MODEL_H_
#define BBS_DUPREVIEW_MODEL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dupreview/address_block.h"
#include "dupreview/compare.h"
#include "dupreview/pairing.h"
#include "dupreview/person.h"

namespace bbs {

inline constexpr long kLeastCandidatesToLearn = 2000;
inline constexpr long kLeastRandomPairsToLearn = 20000;
// The term-frequency term needs this many old records to mean anything (on
// a board of a dozen users every name is held by a twelfth of them), and
// moves a score by at most kMostTermBits either way.
inline constexpr long kLeastTermRecords = 1000;
inline constexpr double kMostTermBits = 10.0;

// How many pairs show each combination of levels: counted by each thread on
// its own, then merged. 1 MiB.
class PatternCounts {
 public:
  PatternCounts();
  // The bytes one holds, whatever it counted: a count for every pattern.
  static size_t HeldBytes();
  void Add(const Comparison& comparison, uint64_t times = 1);
  void Merge(const PatternCounts& other);
  uint64_t total() const { return total_; }

  // The combinations seen and their counts.
  struct Entry {
    Comparison comparison;
    uint64_t count;
  };
  std::vector<Entry> Entries() const;

 private:
  std::vector<uint64_t> counts_;  // by the levels' indexes, packed
  uint64_t total_ = 0;
};

// The parameters of one field: m and u of each level, by LevelIndex. The
// blank level's entries are unused; over the other levels m adds up to 1,
// and so does u.
//
// The name, the birthday, the phone and the two address lines also have
// u_same_street: u among the pairs of one household (WeighedAtOneAddress).
// People of one household share their family name, street, telephone, city
// and zip code, and twins a birthday, so for two records at one address an
// agreeing phone, zip code, family name or birthday is far less of a
// coincidence than for two records taken at random; weighing it with the
// plain u would count the address over and over.
struct FieldParameters {
  std::array<double, kMostLevels> m{};
  std::array<double, kMostLevels> u{};
  std::array<double, kMostLevels> u_same_street{};
};

// Whether `field`'s weight can depend on the household; whether the pair is
// at one address: its streets agree exactly, whatever line 4 says (a zip
// code typed a digit off is the same address; a zip code that differs
// weighs in the address block). A close street is mostly a neighbour's
// house number a digit off, or a typo of one person's: weighing those as
// a household would teach u_same_street the neighbours, who share no
// phone or family name. Whether it shares a telephone (all digits or the
// last seven).
bool DependsOnStreet(Field field);
bool AtOneAddress(const Comparison& comparison);
bool OnOnePhone(const Comparison& comparison);
// Whether `field` of the pair is weighed by u_same_street: the name and the
// lines of a pair at one address or on one phone, the phone of a pair at
// one address, the birthday of a pair at one address or on one phone whose
// names are not one person's (NamesOfKin).
bool WeighedAtOneAddress(Field field, const Comparison& comparison);

enum class ModelSource { kLearned, kDefaults, kFile };

struct ModelParameters {
  std::array<FieldParameters, kFieldCount> fields{};
  // The expected true pairs per new record (for within, per record), from
  // which the prior of a night is worked out for its own numbers of records.
  double matches_per_record = 0.0;
  ModelSource source = ModelSource::kDefaults;
  // As learned: candidates, the share of true pairs among them, and how many
  // rounds expectation-maximisation took.
  uint64_t candidates = 0;
  double candidate_match_share = 0.0;
  int iterations = 0;
  // The address block's correction in bits, by state (address_block.h).
  std::array<double, kBlockStates> address{};
  // How many weights KeepInOrder lowered (not written to the model file).
  int clamped = 0;

  const FieldParameters& operator[](Field field) const {
    return fields[size_t(field)];
  }
  FieldParameters& operator[](Field field) { return fields[size_t(field)]; }
};

// Built-in m and u for a board too small to learn from, chosen from typical
// boards: an exact name or birthday is strong evidence, a shared last four
// of a phone weak.
ModelParameters DefaultParameters();

// Keeps each field's weights in the field's declared order, so that no
// level weighs more than a better one and no disagreement adds weight, in
// both contexts a pair can be weighed in: by u, and by u_same_street at one
// address. First every m, u and u_same_street below kLeastShare is raised
// to it (each column normalised again). Then, with u as weights, adjacent
// levels out of order are pooled (pool-adjacent-violators: each level of a
// pooled run gets the run's ratio sum(m) / sum(u), by moving m within the
// run); a `different` with m above u gets m = u, its excess shared out over
// the other levels in proportion to their m. The same is then done at one
// address by moving u_same_street, m now fixed. Every column still adds up
// to 1, so the model file reads back as it was written.
//
// The term-frequency term adjusts exact agreements of the name and the
// birthday by how common the value is; it is not part of the order kept
// here. "One term-frequency class" is the pairs whose value is as common as
// the average agreement (the term is 0): among those the order holds, while
// an exact agreement on a very common name may weigh less than a near one.
//
// The address block's corrections are then kept in order with the fields'
// weights (KeepBlockInOrder).
//
// Returns how many levels' weights were lowered (or changed by the floor);
// learning applies it to what it learns and the model file's reader to
// every section it reads.
inline constexpr double kLeastShare = 1e-9;
int KeepInOrder(ModelParameters& model);

// The pairs of one pairing a night, as far as the model needs them.
struct PairingSize {
  double new_records = 0;  // the registrations, userid.dup's users, or N
  double old_records = 0;  // userid.dta's users (N for within)
  bool within = false;     // a file against itself: N(N - 1)/2 pairs

  static PairingSize Of(Pairing pairing, long new_records, long old_records);
  double all_pairs() const;
};

// What learning takes. Each candidate is in exactly one of `unlabelled`,
// `same` and `different`.
struct LearnInput {
  const PatternCounts* unlabelled = nullptr;  // the undecided candidates
  const PatternCounts* same = nullptr;        // decided: the same person
  const PatternCounts* different = nullptr;   // decided: different people
  const PatternCounts* random = nullptr;      // random pairs of the pairing
  PairingSize size;
};

// m, u and matches_per_record learned from the night, or the defaults (with
// only the share of true pairs fitted) when there is too little to learn
// from; `source` says which.
ModelParameters Learn(const LearnInput& input);

// The model that knows the truth, for measuring how well the levels can
// rank at best: m counted over the true pairs, u over random pairs, and
// matches_per_record the true pairs per new record.
ModelParameters Counted(const PatternCounts& true_pairs,
                        const PatternCounts& random, PairingSize size);

// How many old records hold each name, given name and birthday, for the
// term-frequency adjustment. Built once from the old records (Add from one
// thread, or one TermCounts a thread and Merge), then Seal; read-only and
// thread-safe after that. About 8 bytes an old record.
//
// The given names are counted in a fixed table of kGivenNameSlots, by a
// hash of the word: a board holds a few thousand given names at most, and
// two that share a slot only make each look more common than it is, which
// weighs their agreement less, never more.
class TermCounts {
 public:
  static constexpr size_t kGivenNameSlots = size_t(1) << 16;
  // The bytes the name counts of `records` old records take (the birthday
  // counts are a fixed 168 KiB besides, the given names' 256 KiB).
  static size_t HeldBytes(long records);
  // Room for the counts of `records` old records, so that merging the
  // threads' counts into these copies each once and no more.
  void Reserve(long records);
  void Add(const Person& old);
  void Merge(TermCounts&& other);
  void Seal();

  long records() const { return records_; }
  // How many old records have this person's name (birthday): 0 when blank.
  uint32_t NameCount(const Person& person) const;
  uint32_t BirthdayCount(const Person& person) const;
  // How many old records' names begin with this person's given name (the
  // first word of a name of two words or more), or a short form of the same
  // full name: 0 where it has none.
  uint32_t GivenNameCount(const Person& person) const;

 private:
  long records_ = 0;
  std::vector<uint64_t> names_;      // hashes, sorted by Seal
  std::vector<uint32_t> birthdays_;  // by month, day and year
  std::vector<uint32_t> given_;      // by a hash of the given name
};

// One pair's score in tenths.
struct PairScore {
  std::array<int16_t, kFieldCount> weights{};  // by Field
  int16_t address = 0;                         // the address block's correction
  int16_t term_frequency = 0;
  int16_t prior = 0;
  int32_t score = 0;  // prior + weights + address + term_frequency

  int16_t weight(Field field) const { return weights[size_t(field)]; }
  double probability() const;
};

// The probability of a score in tenths, 2^s / (1 + 2^s).
double ProbabilityOfScore(int32_t tenths);
// The least score in tenths whose probability exceeds `probability`.
int32_t ScoreAbove(double probability);

// What the term-frequency term of a pair is made of: how many old records
// hold the name and the birthday the pair agrees on exactly (0 where it
// does not), out of how many, and the bits each adds (before the sum is
// held within kMostTermBits). Where the names agree on the given name
// alone (as after a marriage), the name's part is that of the given name,
// its short forms counted with it (fields/name.h, FullNameOf):
// two strangers called MARY share a birthday far more often than two
// called WILHELMINA, and a rare given name says more of one person.
struct TermParts {
  bool used = false;  // whether the board has the records for it
  double records = 0;
  bool given_name = false;  // the name's part is the given name's
  uint32_t name_holders = 0, birthday_holders = 0;
  double name_bits = 0, birthday_bits = 0;
};

// Scores pairs with one model for one night's pairing. Thread-safe.
class Scorer {
 public:
  // `terms` (may be null: no adjustment) must outlive the Scorer.
  Scorer(const ModelParameters& model, PairingSize size,
         const TermCounts* terms);

  PairScore Score(const Comparison& comparison, const Person& fresh,
                  const Person& old) const;

  int16_t prior() const { return prior_; }
  // The model it scores with, as given.
  const ModelParameters& model() const { return model_; }
  // The shares `field`'s weight in a pair with `comparison` comes from:
  // m, and u or u among one household, whichever weighed it (0 and 0 for
  // blank).
  struct Shares {
    double m = 0, u = 0;
    bool household = false;
  };
  Shares SharesOf(Field field, const Comparison& comparison) const;
  // The parts of the pair's term-frequency term.
  TermParts Terms(const Comparison& comparison, const Person& fresh,
                  const Person& old) const;
  // The term in tenths that `parts` add, with the name's part or without
  // it, as Score adds it (0 where the board has too few records).
  static int16_t TermTenths(const TermParts& parts, bool with_name = true);
  // The most a given name shared alone adds: held by one old record.
  double MostGivenNameBits() const;
  // The weight in tenths of `level` of `field` (0 for blank), weighed by
  // u_same_street or by u.
  int16_t Weight(Field field, Level level, bool at_one_address = false) const;
  // The address block's correction in tenths of a pair in `state`.
  int16_t AddressWeight(int state) const { return address_[size_t(state)]; }
  // The fields' weights and the address block's correction of a pair, as
  // Score adds them (no prior, no term frequency).
  int32_t WeightsOf(const Comparison& comparison) const;

 private:
  std::array<std::array<int16_t, kMostLevels>, kFieldCount> weights_{};
  // At one address, for the fields that depend on it.
  std::array<std::array<int16_t, kMostLevels>, kFieldCount> same_street_{};
  std::array<int16_t, kBlockStates> address_{};
  std::array<double, 2> exact_u_{};  // name, birthday
  double given_name_u_ = 0;          // u of the given name alone agreeing
  int16_t prior_ = 0;
  ModelParameters model_;
  const TermCounts* terms_ = nullptr;
  double old_records_ = 0;
  bool within_ = false;
};

// The scores of the pairs of a night, counted by tenths (merged from the
// threads): the label-free estimates and the histogram come from it.
class ScoreTally {
 public:
  static constexpr int32_t kLowest = -600;  // -60.0 and below
  static constexpr int32_t kHighest = 600;  // 60.0 and above
  void Add(int32_t tenths);
  void Merge(const ScoreTally& other);

  uint64_t pairs() const { return pairs_; }
  // The expected number of true pairs among those counted: the sum of
  // their probabilities.
  double ExpectedTrue() const;
  // Of the pairs whose probability exceeds `threshold`, the expected share
  // that are not true pairs (0 when there are none).
  double FalseDiscoveryRate(double threshold) const;
  // Of the expected true pairs, the expected share at or below `threshold`;
  // `unseen` true pairs that are no candidate (key_coverage.h) count among
  // both.
  double FalseNegativeRate(double threshold, double unseen = 0) const;
  // How many scores fall in [from, to) tenths.
  uint64_t Between(int32_t from, int32_t to) const;

 private:
  std::array<uint64_t, kHighest - kLowest + 1> counts_{};
  uint64_t pairs_ = 0;
};

}  // namespace bbs

#endif  // BBS_DUPREVIEW_MODEL_H_

#include "dupreview/review_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

#include "common/failure.h"
#include "common/memory_budget.h"
#include "dupreview/per_worker.h"

namespace bbs {
namespace {

// Random pairs sampled for u: this many, or every pair when there are
// fewer.
constexpr uint64_t kRandomPairs = 400000;
constexpr uint64_t kRandomBlock = 8192;
// Above this many candidates the model learns from those of a sample of
// the old records (each pattern counted as often as the sample is rarer),
// about this many: the patterns' shares hardly move, and the first pass no
// longer costs as much as scoring.
constexpr double kLearnFromAll = 24e6;
constexpr double kLearnSample = 12e6;
// The memory budget's bytes for each pair kept for the outputs: a pair
// costs far less (itself, its share of the groups), but each thread may
// hold a list of them, and no reviewer reads more anyway.
constexpr size_t kBytesPerKeptPair = 4096;

// splitmix64: the same numbers on every machine and for every number of
// threads (each block of samples starts from its own seed).
struct SplitMix {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  long Below(long n) { return long(Next() % uint64_t(n)); }
};

// The pair of the pairing numbered `k` of all of them, for boards small
// enough to take every pair.
std::pair<long, long> NthPair(const ReviewBoard& board, uint64_t k) {
  if (board.pairing() != Pairing::kWithin) {
    return {long(k / uint64_t(board.old_records())) + 1,
            long(k % uint64_t(board.old_records())) + 1};
  }
  // Rows n = 2, 3, ...: row n holds n - 1 pairs.
  long n = 2;
  uint64_t before = 0;
  while (before + uint64_t(n - 1) <= k) before += uint64_t(n++ - 1);
  return {n, long(k - before) + 1};
}

// 1 to learn from every candidate, else the sample of old records.
uint64_t SampleEvery(const CandidateSpace& space) {
  return space.estimated_pairs() > kLearnFromAll
             ? uint64_t(std::ceil(space.estimated_pairs() / kLearnSample))
             : 1;
}

// The most a pair can score given the fields that are cheap to compare
// (birthday, phone, the address lines), whatever its name and street turn
// out to be: for leaving out, among very many candidates, those that
// cannot reach the threshold before comparing their names and streets.
class ScoreBound {
  // The bound counts the name and the street as the fields left out of
  // Compare(FieldSet::kCheap): a field rule made costly or cheap needs
  // its bound here too.
  static_assert([] {
    for (Field field : kFields) {
      bool bounded = field == Field::kName || field == Field::kStreet;
      if ((RuleOf(field).cost == Cost::kCostly) != bounded) return false;
    }
    return true;
  }());

 public:
  explicit ScoreBound(const Scorer& scorer) : scorer_(scorer) {
    for (Level level : LevelsOf(Field::kName)) {
      if (level != Level::kExact) {
        name_other_ =
            std::max<int>(name_other_, scorer.Weight(Field::kName, level));
      }
    }
    for (Level level : LevelsOf(Field::kStreet)) {
      street_ = std::max<int>(street_, scorer.Weight(Field::kStreet, level));
    }
  }

  // The bound in tenths of the pair whose cheap fields `cheap` holds (name
  // and street blank).
  int32_t Of(const Comparison& cheap, const Person& fresh,
             const Person& old) const {
    Comparison exact_name = cheap;
    exact_name[Field::kName] = Level::kExact;
    int32_t with_exact = scorer_.Score(exact_name, fresh, old).score;
    int32_t without = scorer_.Score(cheap, fresh, old).score + name_other_;
    // Each part is rounded on its own: a tenth either way for each term.
    return std::max(with_exact, without) + street_ + 2;
  }

 private:
  const Scorer& scorer_;
  int name_other_ = 0;
  int street_ = 0;
};

PatternCounts RandomPairs(const CandidateSpace& space) {
  const ReviewBoard& board = space.board();
  const long news = board.new_records();
  const long olds = board.old_records();
  const bool within = board.pairing() == Pairing::kWithin;
  PatternCounts total;
  double all = space.size().all_pairs();
  if (all < 1) return total;
  const bool every = all <= double(kRandomPairs);
  const uint64_t samples = every ? uint64_t(all) : kRandomPairs;
  // Outside within, each block takes a few random old records and pairs
  // each with random new records, so that an old record is read and made a
  // Person once for many pairs; within, every record is held already.
  const uint64_t per_old =
      within || every ? 1 : std::min<uint64_t>(uint64_t(news), 512);
  const size_t blocks = size_t((samples + kRandomBlock - 1) / kRandomBlock);
  std::vector<PerWorker<PatternCounts>> counts(size_t(space.threads()));
  ForEachChunk(blocks, space.threads(), [&](size_t block, int worker) {
    SplitMix random{0x5eed0000ULL + block};
    SideRecord old_record, new_record;
    Person old;
    long m = 0;
    uint64_t first = uint64_t(block) * kRandomBlock;
    uint64_t last = std::min(samples, first + kRandomBlock);
    for (uint64_t k = first; k < last; ++k) {
      long n;
      if (every) {
        std::tie(n, m) = NthPair(board, k);
        old = space.OldPerson(m, old_record);
      } else if (within) {
        long a = random.Below(news) + 1;
        long b = random.Below(news - 1) + 1;
        if (b >= a) ++b;
        n = std::max(a, b);
        m = std::min(a, b);
        old = space.OldPerson(m, old_record);
      } else {
        if ((k - first) % per_old == 0) {
          m = random.Below(olds) + 1;
          old = space.OldPerson(m, old_record);
        }
        n = random.Below(news) + 1;
      }
      if (board.pairing() == Pairing::kUsers) {
        board.ReadNew(n, new_record);
        if (board.LeftOut(n, new_record, m, old_record)) continue;
      }
      counts[size_t(worker)].value.Add(Compare(space.fresh(n), old));
    }
  });
  for (const auto& c : counts) total.Merge(c.value);
  return total;
}

// Counts the comparison patterns of `pairs`.
PatternCounts PatternsOf(const CandidateSpace& space,
                         const std::vector<std::pair<long, long>>& pairs) {
  PatternCounts counts;
  SideRecord scratch;
  for (auto [n, m] : pairs) {
    counts.Add(Compare(space.fresh(n), space.OldPerson(m, scratch)));
  }
  return counts;
}

}  // namespace

VerdictsTonight::VerdictsTonight(const VerdictBook& book,
                                 const CandidateSpace& space) {
  const ReviewBoard& board = space.board();
  SideRecord fresh, old;
  for (const auto& [key, line] : book) {
    if (key.pairing != board.pairing()) continue;
    long n = long(key.new_record), m = long(key.old_record);
    if (!PairExists(board, n, m)) continue;
    board.ReadNew(n, fresh);
    board.ReadOld(m, old);
    if (Fingerprint(RawFieldsOf(fresh), RawFieldsOf(old)) != line.fingerprint) {
      states_[Key(n, m)] = State::kChanged;
      ++changed_;
      continue;
    }
    ++holding_;
    if (line.verdict == Verdict::kSame) {
      states_[Key(n, m)] = State::kSame;
      same_.push_back({n, m});
    } else {
      states_[Key(n, m)] = State::kDifferent;
      different_.push_back({n, m});
    }
  }
}

ModelParameters LearnTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             ComparedCandidates* compared) {
  // The first pass: the undecided candidates' comparison patterns, and
  // every candidate's comparison kept for the second pass while they fit
  // a quarter of the memory budget the held Persons leave.
  const size_t workers = size_t(space.threads());
  std::vector<PerWorker<PatternCounts>> unlabelled(workers);
  const uint64_t sample_every = SampleEvery(space);
  // Room is taken by each thread a slice at a time, so the threads seldom
  // meet there.
  constexpr uint64_t kSlice = 4096;
  // The held Persons are taken off the budget first.
  const size_t budget =
      MemoryBudget() - std::min(MemoryBudget(), space.held_bytes());
  std::atomic<uint64_t> room{
      compared != nullptr ? budget / 4 / sizeof(ComparedPair) : 0};
  std::atomic<bool> overflow{false};
  std::vector<PerWorker<uint64_t>> slice(workers);
  // The estimate counts a pair once for each key it shares: a few times
  // more than fit means they will not.
  const bool keeping = compared != nullptr && sample_every == 1 &&
                       space.estimated_pairs() <= 3.0 * double(room.load());
  if (compared != nullptr) {
    compared->by_worker.assign(workers, {});
    compared->complete = false;
  }
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        Comparison comparison = Compare(fresh, old);
        uint64_t& mine = slice[size_t(worker)].value;
        if (keeping && mine == 0 && !overflow.load(std::memory_order_relaxed)) {
          uint64_t left = room.load(std::memory_order_relaxed);
          while (left >= kSlice &&
                 !room.compare_exchange_weak(left, left - kSlice,
                                             std::memory_order_relaxed)) {
          }
          if (left < kSlice) {
            overflow = true;
          } else {
            mine = kSlice;
          }
        }
        if (mine > 0) {
          --mine;
          compared->by_worker[size_t(worker)].value.push_back(
              {uint32_t(n), uint32_t(m), comparison});
        }
        VerdictsTonight::State state = verdicts.Of(n, m);
        if (state == VerdictsTonight::State::kSame ||
            state == VerdictsTonight::State::kDifferent) {
          return;
        }
        unlabelled[size_t(worker)].value.Add(comparison, sample_every);
      },
      false, sample_every);
  if (compared != nullptr) {
    compared->complete = keeping && !overflow.load();
    if (!compared->complete) compared->by_worker.clear();
  }
  for (size_t w = 1; w < workers; ++w) {
    unlabelled[0].value.Merge(unlabelled[w].value);
  }
  unlabelled.resize(1);  // the other threads' counts go before u's are made
  PatternCounts same = PatternsOf(space, verdicts.same());
  PatternCounts different = PatternsOf(space, verdicts.different());
  PatternCounts random = RandomPairs(space);
  LearnInput input;
  input.unlabelled = &unlabelled[0].value;
  input.same = &same;
  input.different = &different;
  input.random = &random;
  input.size = space.size();
  return Learn(input);
}

ReviewResult RunReview(const CandidateSpace& space,
                       const VerdictsTonight& verdicts,
                       const ReviewSettings& settings) {
  ReviewResult result;
  ComparedCandidates compared;
  const ReviewBoard& board = space.board();
  const size_t workers = size_t(space.threads());
  const bool every_pair = settings.truth.has_value();
  result.decided = verdicts.holding();
  result.changed = verdicts.changed();

  if (settings.model) {
    result.model = *settings.model;
  } else if (settings.truth) {
    for (auto [n, m] : *settings.truth) {
      if (!PairExists(board, n, m)) {
        Fail(msg::kBadRecordNumber, "reading the true pairs: no pair " +
                                        std::to_string(n) + " " +
                                        std::to_string(m) + " in this pairing");
      }
    }
    PatternCounts random = RandomPairs(space);
    result.model =
        Counted(PatternsOf(space, *settings.truth), random, space.size());
  } else {
    result.model = LearnTonight(space, verdicts, &compared);
  }

  // The second pass: every candidate scored.
  Scorer scorer(result.model, space.size(), &space.terms());
  result.threshold_score = ScoreAbove(settings.threshold);
  const uint64_t tally_every = every_pair ? 1 : SampleEvery(space);
  result.tally_sample_every = tally_every;
  // The pairs kept for the outputs stay within a share of the memory
  // budget: when more are above the threshold, the best of them are kept.
  // Each thread cuts its own list back to its best `most_kept` when it
  // holds a quarter more, and the least score of those it keeps becomes a
  // floor below which no thread keeps a pair: no pair of the best
  // `most_kept` of all is ever dropped, whatever the threads did when.
  const uint64_t most_kept =
      std::max<uint64_t>(1000, MemoryBudget() / kBytesPerKeptPair);
  {
    std::vector<PerWorker<ScoreTally>> tallies(workers), above(workers);
    std::vector<PerWorker<std::vector<KeptPair>>> kept(workers),
        changed_pairs(workers);
    std::vector<PerWorker<uint64_t>> visited(workers);
    std::atomic<int32_t> floor{result.threshold_score};
    std::atomic<bool> pruned{false};
    auto keep = [&](int worker, long n, long m, int32_t score,
                    VerdictsTonight::State state) {
      if (state == VerdictsTonight::State::kChanged) {
        changed_pairs[size_t(worker)].value.push_back(
            {score, uint32_t(n), uint32_t(m), true});
        return;
      }
      if (score < result.threshold_score) return;
      above[size_t(worker)].value.Add(score);
      if (score < floor.load(std::memory_order_relaxed)) return;
      std::vector<KeptPair>& mine = kept[size_t(worker)].value;
      mine.push_back({score, uint32_t(n), uint32_t(m), false});
      if (mine.size() < most_kept + most_kept / 4) return;
      std::nth_element(mine.begin(), mine.begin() + long(most_kept - 1),
                       mine.end());
      mine.resize(most_kept);
      pruned = true;
      int32_t least =
          std::min_element(mine.begin(), mine.end(),
                           [](const KeptPair& a, const KeptPair& b) {
                             return a.score < b.score;
                           })
              ->score;
      int32_t now = floor.load();
      while (least > now && !floor.compare_exchange_weak(now, least)) {
      }
    };
    auto consider = [&](int worker, long n, long m,
                        const Comparison& comparison, const Person& fresh,
                        const Person& old) {
      ++visited[size_t(worker)].value;
      PairScore score = scorer.Score(comparison, fresh, old);
      tallies[size_t(worker)].value.Add(score.score);
      VerdictsTonight::State state = verdicts.Of(n, m);
      if (state == VerdictsTonight::State::kSame ||
          state == VerdictsTonight::State::kDifferent) {
        return;
      }
      keep(worker, n, m, score.score, state);
    };
    if (tally_every > 1) {
      // Too many candidates to compare each in full: the tally comes from
      // the sample of old records (each score counted as often as the
      // sample is rarer), and every other candidate is compared in full
      // only when its cheap fields leave it a chance of the threshold.
      ScoreBound bound(scorer);
      space.ForEachCandidate([&](int worker, long n, long m,
                                 const Person& fresh, const Person& old) {
        ++visited[size_t(worker)].value;
        VerdictsTonight::State state = verdicts.Of(n, m);
        bool decided = state == VerdictsTonight::State::kSame ||
                       state == VerdictsTonight::State::kDifferent;
        bool changed = state == VerdictsTonight::State::kChanged;
        bool sampled = CandidateSpace::Sampled(m, tally_every);
        Comparison comparison;
        if (!sampled) {
          if (decided) return;
          Compare(fresh, old, FieldSet::kCheap, comparison);
          if (!changed &&
              bound.Of(comparison, fresh, old) < result.threshold_score) {
            return;
          }
          Compare(fresh, old, FieldSet::kCostly, comparison);
        } else {
          comparison = Compare(fresh, old);
        }
        PairScore score = scorer.Score(comparison, fresh, old);
        if (sampled) {
          for (uint64_t k = 0; k < tally_every; ++k) {
            tallies[size_t(worker)].value.Add(score.score);
          }
        }
        if (!decided) keep(worker, n, m, score.score, state);
      });
    } else if (compared.complete) {
      // The comparisons of the first pass. The score looks at the old
      // record only for the term frequency of a name or birthday that
      // agrees exactly, where the new record holds the very same value.
      std::vector<std::pair<size_t, size_t>> pieces;
      constexpr size_t kPiece = 1 << 15;
      for (size_t w = 0; w < compared.by_worker.size(); ++w) {
        for (size_t at = 0; at < compared.by_worker[w].value.size();
             at += kPiece) {
          pieces.push_back({w, at});
        }
      }
      ForEachChunk(
          pieces.size(), space.threads(), [&](size_t piece, int worker) {
            const auto& pairs = compared.by_worker[pieces[piece].first].value;
            size_t end = std::min(pairs.size(), pieces[piece].second + kPiece);
            for (size_t i = pieces[piece].second; i < end; ++i) {
              const Person& fresh = space.fresh(pairs[i].new_record);
              consider(worker, pairs[i].new_record, pairs[i].old_record,
                       pairs[i].comparison, fresh, fresh);
            }
          });
    } else {
      space.ForEachCandidate(
          [&](int worker, long n, long m, const Person& fresh,
              const Person& old) {
            consider(worker, n, m, Compare(fresh, old), fresh, old);
          },
          every_pair);
    }
    ScoreTally above_all;
    result.scored = 0;
    for (size_t w = 0; w < workers; ++w) {
      above_all.Merge(above[w].value);
      result.tally.Merge(tallies[w].value);
      result.scored += visited[w].value;
    }
    result.candidates = result.scored;
    result.above = above_all.pairs();
    size_t total = 0;
    for (auto& pairs : kept) total += pairs.value.size();
    result.kept.reserve(total);
    for (auto& pairs : kept) {
      result.kept.insert(result.kept.end(), pairs.value.begin(),
                         pairs.value.end());
      std::vector<KeptPair>().swap(pairs.value);
    }
    std::sort(result.kept.begin(), result.kept.end());
    if (result.kept.size() > most_kept) result.kept.resize(most_kept);
    if (pruned.load() || result.above > result.kept.size()) {
      result.listed_from = result.kept.back().score;
    }
    for (auto& pairs : changed_pairs) {
      result.kept.insert(result.kept.end(), pairs.value.begin(),
                         pairs.value.end());
    }
  }
  std::sort(result.kept.begin(), result.kept.end());
  return result;
}

void ForEachScored(
    const CandidateSpace& space, const VerdictsTonight& verdicts,
    const Scorer& scorer, bool every_pair, int32_t low, int32_t high,
    const std::function<void(int worker, const KeptPair&)>& visit) {
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        Comparison comparison = Compare(fresh, old);
        PairScore score = scorer.Score(comparison, fresh, old);
        if (score.score < low || score.score > high) return;
        VerdictsTonight::State state = verdicts.Of(n, m);
        if (state == VerdictsTonight::State::kSame ||
            state == VerdictsTonight::State::kDifferent) {
          return;
        }
        visit(worker, {score.score, uint32_t(n), uint32_t(m),
                       state == VerdictsTonight::State::kChanged});
      },
      every_pair);
}

}  // namespace bbs

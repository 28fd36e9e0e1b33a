#include "dupreview/learn_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <tuple>

#include "common/failure.h"

namespace bbs {
namespace {

// Random pairs sampled for u: this many, or every pair when there are
// fewer.
constexpr uint64_t kRandomPairs = 400000;
constexpr uint64_t kRandomBlock = 8192;
// Above this many candidates the model learns from those of a sample of
// the old records, about this many.
constexpr double kLearnFromAll = 24e6;
constexpr double kLearnSample = 12e6;
// Room for the kept comparisons is taken by each thread a slice at a time,
// so the threads seldom meet there.
constexpr uint64_t kSlice = 4096;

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

// How the random pairs are drawn. Outside within, each block takes a few
// random old records and pairs each with random new records, so that an
// old record is read and made a Person once for many pairs; within, every
// record is held already.
struct RandomDraw {
  explicit RandomDraw(const CandidateSpace& space)
      : space(space),
        board(space.board()),
        news(board.new_records()),
        olds(board.old_records()),
        within(board.pairing() == Pairing::kWithin),
        every(space.size().all_pairs() <= double(kRandomPairs)),
        samples(every ? uint64_t(space.size().all_pairs()) : kRandomPairs),
        per_old(within || every ? 1 : std::min<uint64_t>(uint64_t(news), 512)) {
  }

  // The patterns of the pairs of `block`.
  void CountBlock(size_t block, PatternCounts& counts) const;

  const CandidateSpace& space;
  const ReviewBoard& board;
  const long news, olds;
  const bool within, every;
  const uint64_t samples, per_old;
};

void RandomDraw::CountBlock(size_t block, PatternCounts& counts) const {
  SplitMix random{0x5eed0000ULL + block};
  SideRecord old_record, new_record;
  Person old;
  long m = 0;
  const uint64_t first = uint64_t(block) * kRandomBlock;
  const uint64_t last = std::min(samples, first + kRandomBlock);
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
    counts.Add(Compare(space.fresh(n), old));
  }
}

PatternCounts RandomPairs(const CandidateSpace& space) {
  PatternCounts total;
  if (space.size().all_pairs() < 1) return total;
  const RandomDraw draw(space);
  const size_t blocks =
      size_t((draw.samples + kRandomBlock - 1) / kRandomBlock);
  std::vector<PerWorker<PatternCounts>> counts(size_t(space.threads()));
  ForEachChunk(blocks, space.threads(), [&](size_t block, int worker) {
    draw.CountBlock(block, counts[size_t(worker)].value);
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

// The room for the candidates' comparisons, taken by the threads a slice
// at a time. Once a thread finds too little left, no thread takes more:
// the comparisons are then incomplete and of no use.
class ComparedRoom {
 public:
  ComparedRoom(uint64_t room, size_t workers) : room_(room), slice_(workers) {}

  // Whether thread `worker` may keep one more comparison.
  bool Take(int worker) {
    uint64_t& mine = slice_[size_t(worker)].value;
    if (mine == 0 && !overflow_.load(std::memory_order_relaxed)) {
      uint64_t left = room_.load(std::memory_order_relaxed);
      while (left >= kSlice &&
             !room_.compare_exchange_weak(left, left - kSlice,
                                          std::memory_order_relaxed)) {
      }
      if (left < kSlice) {
        overflow_ = true;
      } else {
        mine = kSlice;
      }
    }
    if (mine == 0) return false;
    --mine;
    return true;
  }
  bool overflow() const { return overflow_.load(); }

 private:
  std::atomic<uint64_t> room_;
  std::atomic<bool> overflow_{false};
  std::vector<PerWorker<uint64_t>> slice_;
};

// The undecided candidates' comparison patterns (of the sample of old
// records when `sample_every` is above 1), keeping every candidate's
// comparison in `compared` while they fit.
PatternCounts CountCandidates(const CandidateSpace& space,
                              const VerdictsTonight& verdicts,
                              uint64_t sample_every,
                              ComparedCandidates* compared) {
  const size_t workers = size_t(space.threads());
  std::vector<PerWorker<PatternCounts>> unlabelled(workers);
  ComparedRoom room(compared != nullptr ? compared->room : 0, workers);
  // The estimate counts a pair once for each key it shares: a few times
  // more than fit means they will not.
  const bool keeping = compared != nullptr && sample_every == 1 &&
                       space.estimated_pairs() <= 3.0 * double(compared->room);
  if (compared != nullptr) {
    compared->by_worker.assign(workers, {});
    compared->complete = false;
  }
  space.ForEachCandidate(
      [&](int worker, long n, long m, const Person& fresh, const Person& old) {
        Comparison comparison = Compare(fresh, old);
        if (keeping && room.Take(worker)) {
          compared->by_worker[size_t(worker)].value.push_back(
              {uint32_t(n), uint32_t(m), comparison});
        }
        if (verdicts.Decided(n, m)) return;
        unlabelled[size_t(worker)].value.Add(comparison, sample_every);
      },
      false, sample_every);
  if (compared != nullptr) {
    compared->complete = keeping && !room.overflow();
    if (!compared->complete) compared->by_worker.clear();
  }
  for (size_t w = 1; w < workers; ++w) {
    unlabelled[0].value.Merge(unlabelled[w].value);
  }
  return std::move(unlabelled[0].value);
}

// The model that knows the truth (--truth).
ModelParameters CountedFromTruth(
    const CandidateSpace& space,
    const std::vector<std::pair<long, long>>& truth) {
  for (auto [n, m] : truth) {
    if (!PairExists(space.board(), n, m)) {
      Fail(msg::kBadRecordNumber, "reading the true pairs: no pair " +
                                      std::to_string(n) + " " +
                                      std::to_string(m) + " in this pairing");
    }
  }
  PatternCounts random = RandomPairs(space);
  return Counted(PatternsOf(space, truth), random, space.size());
}

}  // namespace

uint64_t SampleEvery(const CandidateSpace& space) {
  return space.estimated_pairs() > kLearnFromAll
             ? uint64_t(std::ceil(space.estimated_pairs() / kLearnSample))
             : 1;
}

ModelParameters LearnTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             ComparedCandidates* compared) {
  // The other threads' counts go before u's are made.
  PatternCounts unlabelled =
      CountCandidates(space, verdicts, SampleEvery(space), compared);
  PatternCounts same = PatternsOf(space, verdicts.same());
  PatternCounts different = PatternsOf(space, verdicts.different());
  PatternCounts random = RandomPairs(space);
  LearnInput input;
  input.unlabelled = &unlabelled;
  input.same = &same;
  input.different = &different;
  input.random = &random;
  input.size = space.size();
  return Learn(input);
}

ModelParameters ModelTonight(const CandidateSpace& space,
                             const VerdictsTonight& verdicts,
                             const ReviewSettings& settings,
                             ComparedCandidates& compared) {
  if (settings.model) return *settings.model;
  if (settings.truth) return CountedFromTruth(space, *settings.truth);
  return LearnTonight(space, verdicts, &compared);
}

}  // namespace bbs

#include "dupreview/verdicts_tonight.h"

#include <memory>
#include <tuple>

#include "dupreview/field_prints.h"

namespace bbs {

// One verdict found tonight.
struct FoundVerdict {
  long n, m;
  bool on_its_numbers;  // made on these record numbers
  Verdict verdict;
  uint32_t date;  // YYYYMMDD
  bool holds;
  std::optional<uint32_t> changed_fields;
};

namespace {

// The most records of one user ID looked at for a verdict whose record
// moved: user IDs are names, and a common one is held by a handful.
constexpr size_t kMostNamesakes = 64;

// One side's records by the print of their user ID, read through once
// when a verdict's record is first looked for away from its number.
class RecordsById {
 public:
  RecordsById(const ReviewBoard& board, bool new_side)
      : board_(board), new_side_(new_side) {}

  // The record numbers whose user ID has this print, ascending.
  std::vector<long> WithId(uint64_t id) {
    if (by_id_.empty()) Build();
    std::vector<long> found;
    auto it = std::lower_bound(by_id_.begin(), by_id_.end(),
                               std::make_pair(id, uint32_t(0)));
    for (;
         it != by_id_.end() && it->first == id && found.size() < kMostNamesakes;
         ++it) {
      found.push_back(long(it->second));
    }
    return found;
  }

 private:
  void Build() {
    const long count = new_side_ ? board_.new_records() : board_.old_records();
    by_id_.reserve(size_t(count));
    SideRecord record;
    for (long r = 1; r <= count; ++r) {
      Read(r, record);
      by_id_.push_back({UserIdPrint(record.user_id()), uint32_t(r)});
    }
    std::sort(by_id_.begin(), by_id_.end());
  }
  void Read(long r, SideRecord& record) const {
    new_side_ ? board_.ReadNew(r, record) : board_.ReadOld(r, record);
  }

  const ReviewBoard& board_;
  const bool new_side_;
  std::vector<std::pair<uint64_t, uint32_t>> by_id_;
};

// Where one side of a verdict is tonight.
class SideFinder {
 public:
  SideFinder(const ReviewBoard& board, bool new_side)
      : board_(board), new_side_(new_side), by_id_(board, new_side) {}

  // The records that may be the verdict's: its own number when the record
  // there has the user ID (then alone), else those with the user ID and,
  // where the verdict keeps them, its fields' prints.
  std::vector<long> Find(long number, uint64_t id, const SidePrints* prints) {
    SideRecord record;
    if (number <= Count()) {
      Read(number, record);
      if (UserIdPrint(record.user_id()) == id) return {number};
    }
    std::vector<long> found;
    for (long r : by_id_.WithId(id)) {
      Read(r, record);
      if (prints == nullptr || SidePrintsOf(RawFieldsOf(record)) == *prints) {
        found.push_back(r);
      }
    }
    return found;
  }

 private:
  long Count() const {
    return new_side_ ? board_.new_records() : board_.old_records();
  }
  void Read(long r, SideRecord& record) const {
    new_side_ ? board_.ReadNew(r, record) : board_.ReadOld(r, record);
  }

  const ReviewBoard& board_;
  const bool new_side_;
  RecordsById by_id_;
};

// A date YYYY-MM-DD (checked when read) as YYYYMMDD.
uint32_t DateNumber(std::string_view date) {
  uint32_t value = 0;
  for (char c : date) {
    if (c != '-') value = value * 10 + uint32_t(c - '0');
  }
  return value;
}

// The verdict's pair tonight, if both its records are recognised.
std::optional<FoundVerdict> FindTonight(const VerdictLine& line,
                                        const ReviewBoard& board,
                                        SideFinder& fresh, SideFinder& old) {
  const long n0 = long(line.key.new_record), m0 = long(line.key.old_record);
  const SidePrints* fresh_prints = line.prints ? &line.prints->fresh : nullptr;
  const SidePrints* old_prints = line.prints ? &line.prints->old : nullptr;
  SideRecord a, b;
  for (long n : fresh.Find(n0, UserIdPrint(line.new_user_id), fresh_prints)) {
    for (long m : old.Find(m0, UserIdPrint(line.old_user_id), old_prints)) {
      if (!PairExists(board, n, m)) continue;
      board.ReadNew(n, a);
      board.ReadOld(m, b);
      const RawFields ra = RawFieldsOf(a), rb = RawFieldsOf(b);
      const bool holds = Fingerprint(ra, rb) == line.fingerprint;
      const bool moved = n != n0 || m != m0;
      // Without the prints a moved record is its verdict's only when the
      // pair is as it was.
      if (moved && !line.prints && !holds) continue;
      FoundVerdict found{
          n,     m,           !moved, line.verdict, DateNumber(line.date),
          holds, std::nullopt};
      if (line.prints) {
        found.changed_fields =
            ChangedFields(*line.prints, PairPrintsOf(ra, rb));
      }
      return found;
    }
  }
  return std::nullopt;
}

// Whether the verdict holds where it was given: its pair exists tonight and
// has its fingerprint (then its records are as they were, user IDs
// included).
bool HoldsInPlace(const HeldVerdict& held, const ReviewBoard& board) {
  const long n = long(held.key.new_record), m = long(held.key.old_record);
  if (!PairExists(board, n, m)) return false;
  SideRecord a, b;
  board.ReadNew(n, a);
  board.ReadOld(m, b);
  return Fingerprint(RawFieldsOf(a), RawFieldsOf(b)) == held.fingerprint;
}

}  // namespace

VerdictsTonight::VerdictsTonight(const HeldVerdicts& verdicts,
                                 const ReviewBoard& board,
                                 const VerdictLinesAgain& lines_again) {
  // Most verdicts hold where they were given; the others are read again
  // whole and looked for.
  std::vector<FoundVerdict> found;
  std::vector<int> again;
  for (const HeldVerdict& held : verdicts) {
    if (held.key.pairing != board.pairing()) continue;
    if (HoldsInPlace(held, board)) {
      found.push_back({long(held.key.new_record), long(held.key.old_record),
                       true, held.verdict, 0, true, std::nullopt});
    } else {
      again.push_back(held.line_number);
    }
  }
  if (!again.empty()) {
    std::sort(again.begin(), again.end());
    SideFinder fresh(board, true), old(board, false);
    lines_again(again, [&](const VerdictLine& line) {
      if (std::optional<FoundVerdict> f =
              FindTonight(line, board, fresh, old)) {
        found.push_back(*f);
      }
    });
  }
  Collect(std::move(found));
}

void VerdictsTonight::Collect(std::vector<FoundVerdict> found) {
  // One verdict a pair: the one made on its numbers, else the later.
  auto order = [](const FoundVerdict& a, const FoundVerdict& b) {
    return std::make_tuple(a.n, a.m, !a.on_its_numbers, ~a.date) <
           std::make_tuple(b.n, b.m, !b.on_its_numbers, ~b.date);
  };
  std::sort(found.begin(), found.end(), order);
  std::vector<EarlierVerdict> earlier;
  for (size_t i = 0; i < found.size(); ++i) {
    const FoundVerdict& f = found[i];
    if (i > 0 && found[i - 1].n == f.n && found[i - 1].m == f.m) continue;
    if (!f.holds) {
      states_.push_back({Key(f.n, f.m), State::kChanged});
      earlier.push_back(
          {uint32_t(f.n), uint32_t(f.m), f.verdict, f.date, f.changed_fields});
      continue;
    }
    ++holding_;
    const bool same = f.verdict == Verdict::kSame;
    states_.push_back({Key(f.n, f.m), same ? State::kSame : State::kDifferent});
    (same ? same_ : different_).push_back({f.n, f.m});
  }
  states_.shrink_to_fit();
  earlier_ = EarlierVerdicts(std::move(earlier));
}

}  // namespace bbs

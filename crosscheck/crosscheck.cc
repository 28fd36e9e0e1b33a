// crosscheck: the current-user duplicate report "cuposdup.rpt". Every
// record of "userid.dup" (the new user) is compared with every record of
// "userid.dta" (the old user); a pair of different user IDs that shares the
// birthday, the stored `phone4` or the first four characters of the street
// address is listed, once for each field it shares.
//
// When an index of "userid.dta" fits the memory budget (memory_budget.h),
// the records that share a field with a record of "userid.dup" are found
// through it; otherwise "userid.dta" is read again for every record of
// "userid.dup". Both give the same report.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "common/memory_budget.h"
#include "common/program.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "common/user_key_index.h"

namespace bbs {
namespace {

constexpr size_t kStreetPrefix = 4;
// "userid.dup" counts as short when "userid.dta" is this many times larger.
constexpr off_t kShortRatio = 2;
// The largest block "userid.dta" is read in when it is walked for every
// record of "userid.dup".
constexpr size_t kMostBlockBytes = 1 << 20;

void WriteUserLines(ReportWriter& report, const UserIdRecord& fresh,
                    const UserIdRecord& old) {
  report.Write("New user: ").Line(fresh.user_id());
  report.Write("Old user: ").Line(old.user_id());
}

void WriteBirthdayGroup(ReportWriter& report, const UserIdRecord& fresh,
                        const UserIdRecord& old) {
  WriteUserLines(report, fresh, old);
  report.Write("Match on Birthday ").Line(fresh.birthday());
  report.Line(" ");
}

void WritePhoneGroup(ReportWriter& report, const UserIdRecord& fresh,
                     const UserIdRecord& old) {
  WriteUserLines(report, fresh, old);
  report.Write("Match on Phone4 ").Line(old.phone4());
  report.Line(" ");
}

void WriteStreetGroup(ReportWriter& report, const UserIdRecord& fresh,
                      const UserIdRecord& old) {
  WriteUserLines(report, fresh, old);
  report.Write("Match on Left Addr (4) ");
  report.Line(old.street_address().substr(0, kStreetPrefix));
  report.Write("New User Addr. ").Line(fresh.street_address());
  report.Write("Old User Addr. ").Line(old.street_address());
  report.Line(" ");
}

bool SameStreet(const UserIdRecord& fresh, const UserIdRecord& old) {
  return fresh.street_address().substr(0, kStreetPrefix) ==
         old.street_address().substr(0, kStreetPrefix);
}

// The groups of one pair, none for a user paired with himself.
void WriteGroups(ReportWriter& report, const UserIdRecord& fresh,
                 const UserIdRecord& old, bool birthday, bool phone,
                 bool street) {
  if (fresh.user_id() == old.user_id()) return;
  if (birthday) WriteBirthdayGroup(report, fresh, old);
  if (phone) WritePhoneGroup(report, fresh, old);
  if (street) WriteStreetGroup(report, fresh, old);
}

// Every record of "userid.dup" against every record of "userid.dta",
// reading "userid.dta" again for each, in blocks that fit the memory
// budget.
void CompareEveryPair(RecordFile& news, RecordFile& olds, ReportWriter& report,
                      UserIdRecord& fresh) {
  olds.set_block_records(RecordsPerBlock(
      MemoryBudget(), UserIdRecord::kRecordLength, kMostBlockBytes));
  UserIdRecord old;
  for (long n = 1;; ++n) {
    // A record wholly beyond the end of the file ends the walk unread.
    if (news.Read(n, fresh.Image()) == 0) break;
    for (long m = 1;; ++m) {
      if (olds.Read(m, old.Image()) == 0) break;
      WriteGroups(report, fresh, old, fresh.birthday() == old.birthday(),
                  fresh.phone4() == old.phone4(), SameStreet(fresh, old));
      // A record cut short by the end of the file is the walk's last.
      if (olds.eof()) break;
    }
    if (news.eof()) break;
  }
}

// The same report from an index of "userid.dta": for each record of
// "userid.dup", the records that share one of the three fields, in file
// order.
void CompareThroughIndex(RecordFile& news, RecordFile& olds,
                         const UserKeyIndex& index, ReportWriter& report,
                         UserIdRecord& fresh) {
  RecordMap mapped(olds, index.bytes());
  UserIdRecord old;
  for (long n = 1;; ++n) {
    if (news.Read(n, fresh.Image()) == 0) break;
    ForEachInFileOrder(
        index.Birthday(fresh.birthday()), index.Phone4(fresh.phone4()),
        index.Street(fresh.street_address()),
        [&](long m) { mapped.Prefetch(m); },
        [&](const KeyMatch& match) {
          mapped.Read(match.record, old.Image());
          WriteGroups(report, fresh, old, match.first, match.second,
                      match.third);
        });
    if (news.eof()) break;
  }
}

// The groups of record n of "userid.dup" against every record of
// "userid.dta", reading it through in blocks.
void CompareOneWithEvery(RecordFile& olds, ReportWriter& report,
                         const UserIdRecord& fresh) {
  UserIdRecord old;
  for (long m = 1;; ++m) {
    if (olds.Read(m, old.Image()) == 0) break;
    WriteGroups(report, fresh, old, fresh.birthday() == old.birthday(),
                fresh.phone4() == old.phone4(), SameStreet(fresh, old));
    if (olds.eof()) break;
  }
}

// For a "userid.dup" much shorter than "userid.dta": the records of
// "userid.dup" are indexed a run at a time, and "userid.dta" is read
// through once for each run. The pairs a run finds are kept (12 bytes
// each) and written in report order when the run is done. A run holds as
// many records as its pairs leave room for in half the budget; a record
// that alone finds more is compared with every record as it is read.
// Returns false, having read nothing of "userid.dta", when the index of
// "userid.dup" does not fit.
bool CompareThroughIndexOfNews(RecordFile& news, RecordFile& olds,
                               ReportWriter& report) {
  const size_t budget = MemoryBudget() / 2;
  const size_t most_pairs = budget / 12;
  long run = std::numeric_limits<long>::max();
  UserIdRecord fresh;
  UserIdRecord old;
  for (long first = 1;;) {
    std::unique_ptr<UserKeyIndex> index =
        UserKeyIndex::Build(news, kStreetPrefix, budget, first, run);
    if (index == nullptr) {
      if (first == 1 && run == std::numeric_limits<long>::max()) return false;
      if (run > 1) {
        run = std::max(1L, run / 2);
        continue;
      }
      // Not even one record's index fits: that record alone.
      if (news.Read(first, fresh.Image()) == 0) return true;
      CompareOneWithEvery(olds, report, fresh);
      if (news.eof()) return true;
      ++first;
      continue;
    }
    if (index->records() == 0) return true;
    // The pairs as record numbers of "userid.dup" and "userid.dta", found
    // in the order of "userid.dta".
    std::vector<uint64_t> pairs;
    bool too_many = false;
    off_t olds_end = 0;
    std::array<KeyMatch, 64> batch;
    for (long m = 1;; ++m) {
      size_t got = olds.Read(m, old.Image());
      if (got == 0) break;
      olds_end = off_t(m - 1) * UserIdRecord::kRecordLength + off_t(got);
      FileOrderMerge merge(index->Birthday(old.birthday()),
                           index->Phone4(old.phone4()),
                           index->Street(old.street_address()));
      while (size_t taken = merge.Take(batch)) {
        for (size_t i = 0; i < taken; ++i) {
          pairs.push_back(uint64_t(batch[i].record) << 32 | uint64_t(m));
        }
      }
      if (pairs.size() > most_pairs) {
        too_many = true;
        break;
      }
      if (olds.eof()) break;
    }
    if (too_many && index->records() > 1) {
      run = std::max(1L, index->records() / 2);
      continue;
    }
    if (too_many) {
      std::vector<uint64_t>().swap(pairs);
      news.Read(first, fresh.Image());
      CompareOneWithEvery(olds, report, fresh);
    } else {
      // In report order: by record of "userid.dup", then of "userid.dta".
      std::vector<uint32_t> starts(size_t(index->records()) + 1, 0);
      for (uint64_t pair : pairs) ++starts[(pair >> 32) - first + 1];
      for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
      std::vector<uint32_t> ordered(pairs.size());
      std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
      for (uint64_t pair : pairs) {
        ordered[next[(pair >> 32) - first]++] = uint32_t(pair);
      }
      std::vector<uint64_t>().swap(pairs);
      RecordMap mapped(olds, olds_end);
      for (long i = 0; i < index->records(); ++i) {
        news.Read(first + i, fresh.Image());
        for (uint32_t k = starts[size_t(i)]; k < starts[size_t(i) + 1]; ++k) {
          mapped.Read(ordered[k], old.Image());
          WriteGroups(report, fresh, old, fresh.birthday() == old.birthday(),
                      fresh.phone4() == old.phone4(), SameStreet(fresh, old));
        }
      }
    }
    if (index->at_end()) return true;
    first += index->records();
  }
}

void Crosscheck(FileTable& files) {
  // The report first: when an input then fails to open, the stop on error
  // closes the report unwritten, which leaves an earlier one empty.
  ReportWriter& report = files.OpenForWriting("cuposdup.rpt");
  RecordFile& olds =
      files.OpenRecord("userid.dta", UserIdRecord::kRecordLength);
  RecordFile& news =
      files.OpenRecord("userid.dup", UserIdRecord::kRecordLength);

  // With nothing in "userid.dup" there is nothing to read of "userid.dta".
  UserIdRecord fresh;
  if (news.Read(1, fresh.Image()) == 0) return;
  // A short "userid.dup" is indexed and "userid.dta" read through; else
  // "userid.dta" is indexed.
  if (news.Size() * kShortRatio <= olds.Size() &&
      CompareThroughIndexOfNews(news, olds, report)) {
    return;
  }
  std::unique_ptr<UserKeyIndex> index =
      UserKeyIndex::Build(olds, kStreetPrefix, MemoryBudget());
  if (index != nullptr) {
    CompareThroughIndex(news, olds, *index, report, fresh);
  } else {
    CompareEveryPair(news, olds, report, fresh);
  }
}

}  // namespace
}  // namespace bbs

// The run cannot be broken or paused from the keyboard: it always goes on
// to its end.
int main() {
  return bbs::RunProgram("crosscheck", bbs::Crosscheck, bbs::Keys::kIgnored);
}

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
#include <memory>
#include <vector>

#include "common/memory_budget.h"
#include "common/program.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "common/user_key_index.h"

namespace bbs {
namespace {

constexpr std::string_view kHelp =
    "Usage: crosscheck\n"
    "Writes cuposdup.rpt (replaced each run): every pair of different users "
    "of\n"
    "userid.dup and userid.dta that shares its birthday, its last four "
    "telephone\n"
    "digits or the first four characters of its street address, all in the\n"
    "current directory. Takes no arguments; a missing input file is created\n"
    "empty. It ignores Ctrl+C and Ctrl+Z and always runs to its end.\n"
    "\n"
    "Exit status: 0 when the run ends normally; 1 when a failure ends it (its\n"
    "message is on standard output; every file is closed first); 2 for an\n"
    "argument on the command line; 129 or 143 when SIGHUP or SIGTERM ends\n"
    "it, on a whole line.\n"
    "Manual: man crosscheck\n";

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
void CompareEveryPair(RecordFile& news, RecordFile& olds,
                      ReportWriter& report) {
  olds.set_block_records(RecordsPerBlock(
      MemoryBudget(), UserIdRecord::kRecordLength, kMostBlockBytes));
  UserIdRecord fresh;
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
                         const UserKeyIndex& index, ReportWriter& report) {
  RecordMap mapped(olds, index.bytes());
  UserIdRecord fresh;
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

// For a "userid.dup" much shorter than "userid.dta": "userid.dup" is
// indexed and "userid.dta" read through once; the pairs found are kept (12
// bytes each) and written in report order at the end. Gives up, having
// written nothing, when the index does not fit half the budget or the
// pairs come to more than "userid.dta" has records (or half the budget):
// an index of "userid.dta" is then cheaper and smaller.
bool CompareThroughIndexOfNews(RecordFile& news, RecordFile& olds,
                               ReportWriter& report) {
  const size_t budget = MemoryBudget() / 2;
  std::unique_ptr<UserKeyIndex> index =
      UserKeyIndex::Build(news, kStreetPrefix, budget);
  if (index == nullptr) return false;
  const size_t most_pairs =
      std::min(budget / 12, size_t(olds.Size() / UserIdRecord::kRecordLength));
  // The pairs as record numbers of "userid.dup" and "userid.dta", found in
  // the order of "userid.dta".
  std::vector<uint64_t> pairs;
  off_t olds_end = 0;
  UserIdRecord old;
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
    if (pairs.size() > most_pairs) return false;
    if (olds.eof()) break;
  }
  // In report order: by record of "userid.dup", then of "userid.dta".
  std::vector<uint32_t> starts(size_t(index->records()) + 1, 0);
  for (uint64_t pair : pairs) ++starts[pair >> 32];
  for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  std::vector<uint32_t> ordered(pairs.size());
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  for (uint64_t pair : pairs)
    ordered[next[(pair >> 32) - 1]++] = uint32_t(pair);
  std::vector<uint64_t>().swap(pairs);
  RecordMap mapped(olds, olds_end);
  UserIdRecord fresh;
  for (long n = 1; n <= index->records(); ++n) {
    news.Read(n, fresh.Image());
    for (uint32_t k = starts[size_t(n - 1)]; k < starts[size_t(n)]; ++k) {
      mapped.Read(ordered[k], old.Image());
      WriteGroups(report, fresh, old, fresh.birthday() == old.birthday(),
                  fresh.phone4() == old.phone4(), SameStreet(fresh, old));
    }
  }
  return true;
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
  UserIdRecord first;
  if (news.Read(1, first.Image()) == 0) return;
  // A short "userid.dup" is indexed and "userid.dta" read through; else
  // "userid.dta" is indexed.
  if (news.Size() * kShortRatio <= olds.Size() &&
      CompareThroughIndexOfNews(news, olds, report)) {
    return;
  }
  std::unique_ptr<UserKeyIndex> index =
      UserKeyIndex::Build(olds, kStreetPrefix, MemoryBudget());
  if (index != nullptr) {
    CompareThroughIndex(news, olds, *index, report);
  } else {
    CompareEveryPair(news, olds, report);
  }
}

}  // namespace
}  // namespace bbs

// The run cannot be broken or paused from the keyboard: it always goes on
// to its end.
int main(int argc, char** argv) {
  if (argc <= 1) {
    if (auto status = bbs::RefuseBadMemoryBudget("crosscheck")) return *status;
  }
  return bbs::RunProgram(argc, argv, "crosscheck", bbs::kHelp, bbs::Crosscheck,
                         bbs::Keys::kIgnored);
}

// crosscheck: the current-user duplicate report "cuposdup.rpt". Every
// record of "userid.dup" (the new user) is compared with every record of
// "userid.dta" (the old user); a pair of different user IDs that shares the
// birthday, the stored `phone4` or the first four characters of the street
// address is listed, once for each field it shares.
//
// When an index fits the memory budget (memory_budget.h), the pairs that
// share a field are found through it: an index of "userid.dta", or of a
// "userid.dup" much shorter than it, whose pairs are then kept and written
// in report order. Otherwise "userid.dta" is read again for every record of
// "userid.dup". Every way gives the same report.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/key_lists.h"
#include "common/memory_budget.h"
#include "common/program.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "common/user_key_index.h"

namespace bbs {
namespace {

// What --help says before the exit statuses and the manual page.
constexpr std::string_view kHelp = R"(Usage: crosscheck
Writes cuposdup.rpt (replaced each run): every pair of different users of
userid.dup and userid.dta that shares its birthday, its last four telephone
digits or the first four characters of its street address, all in the
current directory. Takes no arguments; a missing input file is created
empty. It ignores Ctrl+C and Ctrl+Z and always runs to its end.
BBS_MEMORY_BUDGET bounds its memory: bytes, or with K, M or G (64M, 256MB,
1GiB); any other value is refused with exit status 2.
)";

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

// The fields of `user` as the index compares them.
UserKeys KeysOf(const UserIdRecord& user) {
  return {user.birthday(), user.phone4(), user.street_address()};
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
    index.ForEachMatch(KeysOf(fresh), &mapped, [&](const KeyMatch& match) {
      mapped.Read(match.record, old.Image());
      WriteGroups(report, fresh, old, match.birthday, match.phone4,
                  match.street);
    });
    if (news.eof()) break;
  }
}

// For a "userid.dup" much shorter than "userid.dta": "userid.dup" is
// indexed and "userid.dta" read through once; the pairs found are kept
// (kBytesPerPair each) and written in report order at the end. Gives up,
// having written nothing, when the index does not fit half the budget or
// the pairs come to more than "userid.dta" has records (or half the
// budget): an index of "userid.dta" is then cheaper and smaller.
bool CompareThroughIndexOfNews(RecordFile& news, RecordFile& olds,
                               ReportWriter& report) {
  // A pair's record numbers as found, and again in report order.
  constexpr size_t kBytesPerPair = 3 * sizeof(uint32_t);
  const size_t budget = MemoryBudget() / 2;
  std::unique_ptr<UserKeyIndex> index =
      UserKeyIndex::Build(news, kStreetPrefix, budget);
  if (index == nullptr) return false;
  const size_t most_pairs =
      std::min(budget / kBytesPerPair,
               size_t(olds.Size() / UserIdRecord::kRecordLength));
  // The pairs found in the order of "userid.dta": the record of
  // "userid.dup" (from 0) and of "userid.dta" (from 1) of each.
  std::vector<uint32_t> news_of, olds_of;
  off_t olds_end = 0;
  UserIdRecord old;
  for (long m = 1;; ++m) {
    size_t got = olds.Read(m, old.Image());
    if (got == 0) break;
    olds_end = off_t(m - 1) * UserIdRecord::kRecordLength + off_t(got);
    index->ForEachMatch(KeysOf(old), nullptr, [&](const KeyMatch& match) {
      news_of.push_back(match.record - 1);
      olds_of.push_back(uint32_t(m));
    });
    if (news_of.size() > most_pairs) return false;
    if (olds.eof()) break;
  }
  // In report order: by record of "userid.dup", then of "userid.dta".
  std::vector<uint32_t> starts;
  const std::vector<uint32_t> ordered = GroupItems(
      news_of, size_t(index->records()), [&](size_t i) { return olds_of[i]; },
      &starts);
  std::vector<uint32_t>().swap(news_of);
  std::vector<uint32_t>().swap(olds_of);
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

// dupfinder: the possible-duplicate report "possdup.rpt". Every registration
// of "bbssup.txt" is compared with every existing user of "userid.dta"; a
// pair that shares the birthday, the last four characters of the telephone
// number or the first three characters of the street address is listed,
// once for each field it shares.
//
// When an index of "userid.dta" fits the memory budget (memory_budget.h),
// the users that share a field with a registration are found through it;
// otherwise "userid.dta" is read again for every registration. Both give
// the same report.
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/memory_budget.h"
#include "common/new_user_record.h"
#include "common/phone4.h"
#include "common/program.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "common/user_key_index.h"

namespace bbs {
namespace {

// What --help says before the exit statuses and the manual page.
constexpr std::string_view kHelp = R"(Usage: dupfinder
Writes possdup.rpt (replaced each run): every registration in bbssup.txt
that shares its birthday, the last four characters of its telephone number
or the first three of its street address with an existing user in
userid.dta, all in the current directory. Takes no arguments; a missing
input file is created empty. Ctrl+C breaks the run, Ctrl+Z pauses it,
each between two steps.
BBS_MEMORY_BUDGET bounds its memory: bytes, or with K, M or G (64M, 256MB,
1GiB); any other value is refused with exit status 2.
)";

constexpr size_t kStreetPrefix = 3;
// The largest block "userid.dta" is read in when it is walked for every
// registration.
constexpr size_t kMostBlockBytes = 1 << 20;

void WriteBirthdayGroup(ReportWriter& report, const NewUserRecord& fresh,
                        const UserIdRecord& old) {
  report.Write("New user: ").Write(fresh.user_id()).Line(fresh.birthday());
  report.Write("Old user: ").Write(old.user_id()).Line(old.birthday());
  report.Line(" ");
}

void WritePhoneGroup(ReportWriter& report, const NewUserRecord& fresh,
                     const UserIdRecord& old) {
  report.Write("New user: ").Write(fresh.user_id()).Line(fresh.phone());
  report.Write("Old user: ").Write(old.user_id()).Line(old.phone());
  report.Write("Match on Phone4: ").Line(old.phone4());
  report.Line(" ");
}

void WriteStreetGroup(ReportWriter& report, const NewUserRecord& fresh,
                      const UserIdRecord& old) {
  report.Write("New user: ").Write(fresh.user_id());
  report.Line(fresh.street_address());
  report.Write("Old user: ").Write(old.user_id()).Line(old.street_address());
  report.Write("Match on Left Address (3): ");
  report.Line(old.street_address().substr(0, kStreetPrefix));
  report.Line(" ");
}

bool SameStreet(const NewUserRecord& fresh, const UserIdRecord& old) {
  return fresh.street_address().substr(0, kStreetPrefix) ==
         old.street_address().substr(0, kStreetPrefix);
}

// Every registration against every user, reading "userid.dta" again for
// each registration, in blocks that fit the memory budget.
void CompareEveryPair(RecordFile& board, RecordFile& users,
                      ReportWriter& report) {
  users.set_block_records(RecordsPerBlock(
      MemoryBudget(), UserIdRecord::kRecordLength, kMostBlockBytes));
  NewUserRecord fresh;
  UserIdRecord old;
  for (long n = 1;; ++n) {
    // A record wholly beyond the end of the file ends the walk unread.
    if (board.Read(n, fresh.Image(NewUserRecord::kMappedInDupfinder)) == 0) {
      break;
    }
    const std::string new_phone4 = DerivePhone4(fresh.phone());
    for (long m = 1;; ++m) {
      if (users.Read(m, old.Image()) == 0) break;
      if (fresh.birthday() == old.birthday()) {
        WriteBirthdayGroup(report, fresh, old);
      }
      if (old.phone4() == new_phone4) WritePhoneGroup(report, fresh, old);
      if (SameStreet(fresh, old)) WriteStreetGroup(report, fresh, old);
      // A record cut short by the end of the file is the walk's last.
      if (users.eof()) break;
    }
    if (board.eof()) break;
  }
}

// The same report from an index of "userid.dta": for each registration,
// the users that share one of the three fields, in file order.
void CompareThroughIndex(RecordFile& board, RecordFile& users,
                         const UserKeyIndex& index, ReportWriter& report) {
  RecordMap olds(users, index.bytes());
  NewUserRecord fresh;
  UserIdRecord old;
  for (long n = 1;; ++n) {
    if (board.Read(n, fresh.Image(NewUserRecord::kMappedInDupfinder)) == 0) {
      break;
    }
    const std::string new_phone4 = DerivePhone4(fresh.phone());
    const UserKeys keys = {fresh.birthday(), new_phone4,
                           fresh.street_address()};
    index.ForEachMatch(keys, &olds, [&](const KeyMatch& match) {
      olds.Read(match.record, old.Image());
      if (match.birthday) WriteBirthdayGroup(report, fresh, old);
      if (match.phone4) WritePhoneGroup(report, fresh, old);
      if (match.street) WriteStreetGroup(report, fresh, old);
    });
    if (board.eof()) break;
  }
}

void Dupfinder(FileTable& files) {
  RecordFile& board =
      files.OpenRecord("bbssup.txt", NewUserRecord::kRecordLength);
  RecordFile& users =
      files.OpenRecord("userid.dta", UserIdRecord::kRecordLength);
  ReportWriter& report = files.OpenForWriting("possdup.rpt");

  report.Write("POSSIBLE DUPLICATE REPORT FOR ").Line(CurrentDateText());

  // With no registration there is nothing to compare and nothing to read
  // of "userid.dta".
  NewUserRecord first;
  if (board.Read(1, first.Image(NewUserRecord::kMappedInDupfinder)) == 0) {
    return;
  }
  std::unique_ptr<UserKeyIndex> index =
      UserKeyIndex::Build(users, kStreetPrefix, MemoryBudget());
  if (index != nullptr) {
    CompareThroughIndex(board, users, *index, report);
  } else {
    CompareEveryPair(board, users, report);
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  if (argc <= 1) {
    if (auto status = bbs::RefuseBadMemoryBudget("dupfinder")) return *status;
  }
  return bbs::RunProgram(argc, argv, "dupfinder", bbs::kHelp, bbs::Dupfinder);
}

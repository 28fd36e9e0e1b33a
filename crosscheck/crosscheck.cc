// crosscheck: the current-user duplicate report "cuposdup.rpt". Every
// record of "userid.dup" (the new user) is compared with every record of
// "userid.dta" (the old user); a pair of different user IDs that shares the
// birthday, the stored `phone4` or the first four characters of the street
// address is listed, once for each field it shares.
#include "common/program.h"
#include "common/user_id_record.h"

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
    "argument on the command line.\n"
    "Manual: man crosscheck\n";

constexpr size_t kStreetPrefix = 4;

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

void Crosscheck(FileTable& files) {
  // The report first: when an input then fails to open, the stop on error
  // closes the report unwritten, which leaves an earlier one empty.
  ReportWriter& report = files.OpenForWriting("cuposdup.rpt");
  RecordFile& olds =
      files.OpenRecord("userid.dta", UserIdRecord::kRecordLength);
  RecordFile& news =
      files.OpenRecord("userid.dup", UserIdRecord::kRecordLength);

  UserIdRecord fresh;
  UserIdRecord old;
  for (long n = 1;; ++n) {
    // A record wholly beyond the end of the file ends the walk unread.
    if (news.Read(n, fresh.Image()) == 0) break;
    for (long m = 1;; ++m) {
      if (olds.Read(m, old.Image()) == 0) break;
      if (fresh.user_id() != old.user_id()) {
        if (fresh.birthday() == old.birthday()) {
          WriteBirthdayGroup(report, fresh, old);
        }
        if (fresh.phone4() == old.phone4()) WritePhoneGroup(report, fresh, old);
        if (fresh.street_address().substr(0, kStreetPrefix) ==
            old.street_address().substr(0, kStreetPrefix)) {
          WriteStreetGroup(report, fresh, old);
        }
      }
      // A record cut short by the end of the file is the walk's last.
      if (olds.eof()) break;
    }
    if (news.eof()) break;
  }
}

}  // namespace
}  // namespace bbs

// The run cannot be broken or paused from the keyboard: it always goes on
// to its end.
int main(int argc, char** argv) {
  return bbs::RunProgram(argc, argv, "crosscheck", bbs::kHelp, bbs::Crosscheck,
                         bbs::Keys::kIgnored);
}

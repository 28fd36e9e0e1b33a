// signups: the new-user report "newusr.rpt", an eight-line block for each
// registration of "bbssup.txt", up to the first end-of-data record.
#include "common/clock.h"
#include "common/new_user_record.h"
#include "common/program.h"

namespace bbs {
namespace {

// What --help says before the exit statuses and the manual page.
constexpr std::string_view kHelp = R"(Usage: signups
Writes the new-user report newusr.rpt (replaced each run) from the
registrations in bbssup.txt, both in the current directory. Takes no
arguments; a missing bbssup.txt is created empty. Ctrl+C breaks the run,
Ctrl+Z pauses it, each between two lines.
)";

// A block is eight lines as long as each item fits its column. ColumnStop counts columns from 1
// and starts a new line when the text is already past the stop: a lead_a of 14 printable
// characters leaves lead_b at column 15, while one of 15 puts it on the next line.
void WriteBlock(ReportWriter& report, const NewUserRecord& user) {
  report.Write(user.lead_a()).ColumnStop(15).Write(user.lead_b());
  report.ColumnStop(30).Write(user.phone());
  report.ColumnStop(51).Line("Act. Ph. ______________");
  report.Write(user.user_id()).ColumnStop(35).Line(user.mail_line2());
  report.Write(user.street_address()).ColumnStop(35).Line(user.mail_line4());
  report.Write("Sys. Type: ").Write(user.sys_type());
  report.Write("      Birthday: ").Write(user.birthday());
  report.Write("     Sex: ").Line(user.sex());
  // The cut starts at 0, so an empty or short field passes through whole.
  report.Write("Voice Phone: ").Line(user.voice_phone().substr(0, 20));
  report.Write("CID Phone:").Line(user.cid_phone());
  report.Write("Referred by: ").Line(user.referred_by().substr(0, 25));
  report.Line(" ");
}

void Signups(FileTable& files) {
  RecordFile& board =
      files.OpenRecord("bbssup.txt", NewUserRecord::kRecordLength);
  ReportWriter& report = files.OpenForWriting("newusr.rpt");

  report.Write("NEW USER REPORT FOR ").Line(CurrentDateText());
  report.Line(" ");

  // One record buffer serves the whole run, each read filling its image anew.
  NewUserRecord user;
  for (long n = 1;; ++n) {
    board.Read(n, user.Image());
    // Tested before the block is written, so the end-of-data record gets no block.
    if (user.EndOfData()) break;
    WriteBlock(report, user);
    // Tested after the block, so the record that reaches the end of the file is still reported.
    if (board.eof()) break;
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  return bbs::RunProgram(argc, argv, "signups", bbs::kHelp, bbs::Signups);
}

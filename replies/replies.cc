// replies: appends to "replies.rpt" every registration's user ID with its
// answer to the board's question 1, read from "wgssup.txt".
#include "common/clock.h"
#include "common/new_user_record.h"
#include "common/program.h"

namespace bbs {
namespace {

// What --help says before the exit statuses and the manual page.
constexpr std::string_view kHelp = R"(Usage: replies
Appends to replies.rpt every registration's user ID and answer to question
1, from wgssup.txt, both in the current directory. Takes no arguments; a
missing file is created empty. Ctrl+C breaks the run, Ctrl+Z pauses it,
each between two lines.
)";

void Replies(FileTable& files) {
  RecordFile& board =
      files.OpenRecord("wgssup.txt", NewUserRecord::kRecordLength);
  ReportWriter& report = files.OpenForAppending("replies.rpt");

  report.Write("     Question 1 Report for : ").Line(CurrentDateText());

  NewUserRecord user;
  for (long n = 1;; ++n) {
    if (board.Read(n, user.Image()) == 0) break;
    report.Zone("UserID").Zone().Zone().Line("Question Answer:");
    report.Zone(user.user_id()).Line(user.question1_answer());
    if (board.eof()) break;
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  return bbs::RunProgram(argc, argv, "replies", bbs::kHelp, bbs::Replies);
}

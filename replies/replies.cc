// replies: appends to "replies.rpt" every registration's user ID with its
// answer to the board's question 1, read from "wgssup.txt".
#include "common/clock.h"
#include "common/new_user_record.h"
#include "common/program.h"

namespace bbs {
namespace {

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

int main() { return bbs::RunProgram("replies", bbs::Replies); }

// welcomer: a new password for every registration of the new-user file
// "c:\zara6\bbssup.txt". Each user gets a line with ID and password in the
// password list "password.dat" and a welcome letter announcing the password
// in "usrltr.txt", both appended to. The letterhead and signature come from
// "board.inf", the text before and after the password line from
// "letter.txt" and "letter2.txt", read anew for every letter.
//
// Both output files hold passwords in the clear: they are kept for their
// owner alone, and never opened through a symbolic link or when another
// user owns them (file_table.h), so the run stops before any password is
// made. Every file of the run is known before the first is opened: an
// output that is another name of an input (a hard link to letter.txt, say)
// stops the run before anything is written or changed.
//
// Whatever ends the run, the letter file holds whole letters, and every
// password a letter announces is in the password list on the disk before
// that letter is: the list is written out and synced before each
// write-out of the letters.
#include <string>

#include "common/clock.h"
#include "common/new_user_record.h"
#include "common/number_format.h"
#include "common/program.h"
#include "welcomer/password.h"

namespace bbs {
namespace {

// What --help says before the exit statuses and the manual page.
constexpr std::string_view kHelp = R"(Usage: welcomer
Gives every registration in c:\zara6\bbssup.txt a new password, appends
the user's ID and password to password.dat and a welcome letter to
usrltr.txt, made from board.inf, letter.txt and letter2.txt; all but the
first in the current directory. Drive C: is the directory in DOS_DRIVE_C
(/ when unset). Each run issues new passwords. Takes no arguments. Ctrl+C
breaks the run, Ctrl+Z pauses it, each between two steps.
)";

constexpr std::string_view kBoardFile = "c:\\zara6\\bbssup.txt";

struct BoardInfo {
  std::string board_name;
  std::string board_line2;
  std::string board_line3;
  std::string signature_name;
};

BoardInfo ReadBoardInfo(TextReader& info) {
  BoardInfo board;
  board.board_name = info.ReadItem();
  board.board_line2 = info.ReadItem();
  board.board_line3 = info.ReadItem();
  board.signature_name = info.ReadItem();
  return board;
}

// A line of the letter's text: four blanks, then the text.
void TextLine(ReportWriter& letters, std::string_view text) {
  letters.ColumnStop(5).Line(text);
}

void BlankLines(ReportWriter& letters, int count) {
  for (int i = 0; i < count; ++i) letters.Line(" ");
}

// Every line of an opening or closing text as a text line.
void CopyText(ReportWriter& letters, TextReader& text) {
  while (text.MoreData()) TextLine(letters, text.ReadLine());
}

void WriteLetter(FileTable& files, ReportWriter& letters,
                 const BoardInfo& board, const NewUserRecord& user,
                 float password) {
  TextReader& opening = files.OpenForReading("letter.txt");
  TextReader& closing = files.OpenForReading("letter2.txt");

  BlankLines(letters, 2);
  TextLine(letters, CurrentDateText());
  BlankLines(letters, 2);
  TextLine(letters, board.board_name);
  TextLine(letters, board.board_line2);
  TextLine(letters, board.board_line3);
  BlankLines(letters, 4);
  TextLine(letters, user.user_id());
  TextLine(letters, user.mail_line2());
  TextLine(letters, user.street_address());
  TextLine(letters, user.mail_line4());
  BlankLines(letters, 1);
  letters.ColumnStop(5).Write("Dear ").Line(user.user_id());
  BlankLines(letters, 1);
  letters.ColumnStop(5).Write("Welcome to ").Line(board.board_name);
  BlankLines(letters, 1);
  CopyText(letters, opening);
  BlankLines(letters, 1);
  letters.ColumnStop(20).Write("YOUR NEW PASSWORD WILL BE: ");
  letters.Line(NumberText(password));
  CopyText(letters, closing);
  BlankLines(letters, 3);
  TextLine(letters, "Sincerely,");
  BlankLines(letters, 3);
  TextLine(letters, board.signature_name);
  letters.Line("\f");  // each letter ends its page

  letters.EndBlock();

  files.Close({&closing, &opening});
}

void Welcomer(FileTable& files) {
  files.CheckDistinct({{kBoardFile, Role::kRecord},
                       {"password.dat", Role::kAppending, true},
                       {"usrltr.txt", Role::kAppending, true},
                       {"board.inf", Role::kReading},
                       {"letter.txt", Role::kReading},
                       {"letter2.txt", Role::kReading}});
  RecordFile& board_file =
      files.OpenRecord(kBoardFile, NewUserRecord::kRecordLength);
  ReportWriter& list = files.OpenSecretForAppending("password.dat");
  ReportWriter& letters = files.OpenSecretForAppending("usrltr.txt");
  letters.KeepWholeBlocks();
  letters.WriteOutAfter(list);
  TextReader& info = files.OpenForReading("board.inf");
  BoardInfo board = ReadBoardInfo(info);

  list.Write("User Password Change Report for ").Line(CurrentDateText());
  list.Line(" ");
  list.Zone("UserID").Zone().Zone().Line("New Password");

  PasswordGenerator generator;
  NewUserRecord user;
  // A short read ends the walk after its record; the check comes before
  // the next read.
  for (long n = 1; !board_file.eof(); ++n) {
    board_file.Read(n, user.Image());
    if (user.EndOfData()) break;
    float password = generator.NewPassword(n);
    list.Zone(user.user_id()).Line(NumberText(password));
    WriteLetter(files, letters, board, user, password);
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  return bbs::RunProgram(argc, argv, "welcomer", bbs::kHelp, bbs::Welcomer);
}

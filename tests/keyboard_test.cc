// The break and pause keys, sent as the terminal sends them (SIGINT,
// SIGTSTP), to programs held at a known point in the middle of a run: the
// program waits just before a chosen write-out of its output
// (RunOptions::hold_before_writes) while the test presses the keys. The
// boards are large enough for many write-outs whatever the buffer size, so
// that point is in the middle however fast the programs get.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/new_user_record.h"
#include "common/user_id_record.h"
#include "testing/same_bytes.h"
#include "testing/scratch_dir.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// A file of a board: its path in the run directory and its bytes.
struct File {
  const char* path;
  const std::string& (*bytes)();
};

struct Report {
  const char* name;
  bool appends;  // else replaced
};

struct Program {
  const char* name;
  std::vector<File> inputs;
  std::vector<Report> reports;
  bool drive_c = false;  // reads its registrations through drive C:
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

constexpr char kOldReport[] = "A LINE FROM AN EARLIER RUN\r\n";

// A letter text of `lines` lines.
std::string LetterText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "Line " + std::to_string(i) +
            " of the letter, long enough to fill the page.\r\n";
  }
  return text;
}

#define BOARD_FILE(name, expression)             \
  const std::string& name() {                    \
    static const std::string bytes = expression; \
    return bytes;                                \
  }

// Each board makes reports of megabytes, many write-outs of any buffer.
BOARD_FILE(ManyRegistrations, Registrations(50000))
BOARD_FILE(SomeRegistrations, Registrations(100))
BOARD_FILE(FewerRegistrations, Registrations(10000))
BOARD_FILE(NeighbourUsers, Users(1000, "NEW"))
BOARD_FILE(DuplicateUsers, Users(50, "DUP"))
BOARD_FILE(LikeUsers, Users(1000, "DUP"))
BOARD_FILE(BoardInfo,
           std::string("THE TEST BOARD\r\nBOX 1\r\nTOWN\r\nSYSOP\r\n"))
BOARD_FILE(Opening, LetterText(20))
BOARD_FILE(Closing, std::string("See you online.\r\n"))

const Program kWatched[] = {
    {"signups", {{"bbssup.txt", ManyRegistrations}}, {{"newusr.rpt", false}}},
    {"replies", {{"wgssup.txt", ManyRegistrations}}, {{"replies.rpt", true}}},
    {"dupfinder",
     {{"bbssup.txt", SomeRegistrations}, {"userid.dta", NeighbourUsers}},
     {{"possdup.rpt", false}}},
    {"welcomer",
     {{"drive-c/zara6/bbssup.txt", FewerRegistrations},
      {"board.inf", BoardInfo},
      {"letter.txt", Opening},
      {"letter2.txt", Closing}},
     {{"password.dat", true}, {"usrltr.txt", true}},
     true},
};

const Program kCrosscheck = {
    "crosscheck",
    {{"userid.dup", DuplicateUsers}, {"userid.dta", LikeUsers}},
    {{"cuposdup.rpt", false}}};

// A board for one run of `p`: its inputs, and a report left by an earlier
// run in place of each of its reports.
struct Board {
  const Program& program;
  ScratchDir dir;
  RunOptions options;

  explicit Board(const Program& p) : program(p) {
    if (p.drive_c) {
      ::mkdir(dir.PathOf("drive-c").c_str(), 0777);
      ::mkdir(dir.PathOf("drive-c/zara6").c_str(), 0777);
    }
    for (const File& input : p.inputs) dir.WriteFile(input.path, input.bytes());
    for (const Report& report : p.reports)
      dir.WriteFile(report.name, kOldReport);
    if (p.drive_c)
      options.env.push_back("DOS_DRIVE_C=" + dir.PathOf("drive-c"));
  }

  RunResult Run() { return RunProgram(program.name, dir.path(), options); }

  std::vector<std::string> Reports() const {
    std::vector<std::string> reports;
    for (const Report& report : program.reports) {
      reports.push_back(dir.ReadFile(report.name));
    }
    return reports;
  }

  void ExpectInputsUnchanged() const {
    for (const File& input : program.inputs) {
      EXPECT_SAME_BYTES(dir.ReadFile(input.path), input.bytes()) << input.path;
    }
  }
};

// The reports of an uninterrupted run.
const std::vector<std::string>& Uninterrupted(const Program& p) {
  static std::map<std::string, std::vector<std::string>> runs;
  auto found = runs.find(p.name);
  if (found != runs.end()) return found->second;
  Board board(p);
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  return runs[p.name] = board.Reports();
}

void Signal(pid_t pid, int signal) { ASSERT_EQ(::kill(pid, signal), 0); }

// Each report of `board` holds exactly what the uninterrupted run wrote.
void ExpectWholeReports(const Board& board,
                        const std::vector<std::string>& full) {
  std::vector<std::string> reports = board.Reports();
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_SAME_BYTES(reports[i], full[i]) << board.program.reports[i].name;
  }
}

// The reports left by a broken or halted run: each one the old report
// untouched, or a run of whole lines that begins the uninterrupted run's
// report (after the old one, for a report appended to). Returns whether
// any report falls short of the uninterrupted run's.
bool ExpectWholeLinePrefixes(const Board& board,
                             const std::vector<std::string>& full) {
  std::vector<std::string> reports = board.Reports();
  bool short_of_full = false;
  for (size_t i = 0; i < reports.size(); ++i) {
    const std::string& report = reports[i];
    const std::string& whole = full[i];
    SCOPED_TRACE(board.program.reports[i].name);
    if (report != whole) short_of_full = true;
    if (report == kOldReport) continue;
    EXPECT_TRUE(report.empty() || report.ends_with("\r\n"))
        << "ends inside a line after " << report.size() << " bytes";
    EXPECT_SAME_BYTES(report, whole.substr(0, report.size()))
        << "not a beginning of the uninterrupted run's report";
    if (board.program.reports[i].appends) {
      EXPECT_TRUE(report.starts_with(kOldReport));
    }
  }
  return short_of_full;
}

// Waits until the run is halted by its pause: stopped, with both keys held
// back until the halt ends.
bool AwaitHalted(pid_t pid) {
  return AwaitTrue([&] {
           return Ended(pid) || (ProcessState(pid) == 'T' &&
                                 InSignalSet(pid, "SigBlk", SIGINT) &&
                                 InSignalSet(pid, "SigBlk", SIGTSTP));
         }) &&
         !Ended(pid);
}

// Presses `keys` while the run is held before its write-out `write`, then
// lets it go on.
void PressWhileHeld(pid_t pid, int write, std::initializer_list<int> keys) {
  Hold hold(pid, write);
  ASSERT_TRUE(hold.held()) << "the run ended before write-out " << write;
  for (int key : keys) Signal(pid, key);
}

class KeyboardTest : public testing::TestWithParam<Program> {};

// The break pressed while the run is held before one of its first
// write-outs: the run ends before its next step.
TEST_P(KeyboardTest, BreakEndsTheRunBetweenLines) {
  const std::vector<std::string>& full = Uninterrupted(GetParam());
  for (int write_out : {1, 2, 5}) {
    SCOPED_TRACE("break before write-out " + std::to_string(write_out));
    Board board(GetParam());
    board.options.hold_before_writes = {write_out};
    board.options.while_running = [&](pid_t pid) {
      PressWhileHeld(pid, write_out, {SIGINT});
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "*Break*");
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    EXPECT_TRUE(ExpectWholeLinePrefixes(board, full)) << "ran to its end";
  }
}

// The break pressed as the run goes, wherever it lands: once a quarter, a
// half or three quarters of the first report is on the disk by this
// machine's clock, or at the end, or after the program gave the key back.
// Whatever the moment, the run ends with whole lines or goes to its end.
TEST_P(KeyboardTest, BreakWhereverItLandsLeavesWholeLines) {
  const std::vector<std::string>& full = Uninterrupted(GetParam());
  const std::string first = GetParam().reports[0].name;
  for (double part : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE("break at " + std::to_string(part) + " of " + first);
    Board board(GetParam());
    board.options.while_running = [&](pid_t pid) {
      if (!AwaitCaught(pid, SIGINT)) return;  // at its end already
      const std::string path = board.dir.PathOf(first);
      AwaitTrue([&] {
        std::error_code ignored;
        return Ended(pid) ||
               double(std::filesystem::file_size(path, ignored)) >=
                   part * double(full[0].size());
      });
      ::kill(pid, SIGINT);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    // A break that comes after the program has given the key back, in the
    // moment before it exits, ends the process the default way: but only
    // once every file is closed.
    if (result.out.empty() || result.status == 128 + SIGINT) {
      ExpectWholeReports(board, full);
      continue;
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "*Break*");
    ExpectWholeLinePrefixes(board, full);
  }
}

TEST_P(KeyboardTest, PauseHaltsBetweenLinesUntilContinued) {
  const std::vector<std::string>& full = Uninterrupted(GetParam());
  Board board(GetParam());
  board.options.hold_before_writes = {1};
  board.options.while_running = [&](pid_t pid) {
    PressWhileHeld(pid, 1, {SIGTSTP});
    ASSERT_TRUE(AwaitHalted(pid)) << "not halted";
    EXPECT_TRUE(ExpectWholeLinePrefixes(board, full)) << "halted at the end";
    EXPECT_TRUE(StaysInState(pid, 'T', 0.1)) << "the halt did not last";
    Signal(pid, SIGCONT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  ExpectWholeReports(board, full);
}

TEST_P(KeyboardTest, BreakDuringAHaltOnlyEndsTheHalt) {
  const std::vector<std::string>& full = Uninterrupted(GetParam());
  Board board(GetParam());
  board.options.hold_before_writes = {1};
  board.options.while_running = [&](pid_t pid) {
    PressWhileHeld(pid, 1, {SIGTSTP});
    ASSERT_TRUE(AwaitHalted(pid)) << "not halted";
    Signal(pid, SIGINT);
    Signal(pid, SIGTSTP);  // a pause during the halt has no effect either
    Signal(pid, SIGCONT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "") << "the run did not go on to its end";
  ExpectWholeReports(board, full);
}

TEST_P(KeyboardTest, SecondBreakAfterAHaltEndsTheRun) {
  const std::vector<std::string>& full = Uninterrupted(GetParam());
  Board board(GetParam());
  // Held at the first write-out for the pause, and again at the sixth, after
  // the write-outs of the halt itself (one for each report), for the
  // second break.
  board.options.hold_before_writes = {1, 6};
  board.options.while_running = [&](pid_t pid) {
    PressWhileHeld(pid, 1, {SIGTSTP});
    ASSERT_TRUE(AwaitHalted(pid)) << "not halted";
    Signal(pid, SIGINT);
    Signal(pid, SIGCONT);
    PressWhileHeld(pid, 6, {SIGINT});
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "*Break*");
  EXPECT_TRUE(ExpectWholeLinePrefixes(board, full)) << "ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardTest, testing::ValuesIn(kWatched),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

// crosscheck always runs to its end: neither key has any effect on it,
// pressed as it starts or in the middle of its report.
TEST(CrosscheckKeysTest, BreakAndPauseAreIgnored) {
  const std::vector<std::string>& full = Uninterrupted(kCrosscheck);
  ASSERT_GT(full[0].size(), 1000000u) << "the board has too few matches";
  Board board(kCrosscheck);
  board.options.hold_before_writes = {2};
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(AwaitIgnored(pid, SIGINT));
    ASSERT_TRUE(AwaitIgnored(pid, SIGTSTP));
    Signal(pid, SIGINT);
    Signal(pid, SIGTSTP);
    PressWhileHeld(pid, 2, {SIGINT, SIGTSTP});
    EXPECT_TRUE(AwaitEnd(pid)) << "halted";
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  ExpectWholeReports(board, full);
}

}  // namespace
}  // namespace bbs::e2e

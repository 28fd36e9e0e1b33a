// The break and pause keys, sent as the terminal sends them (SIGINT,
// SIGTSTP) to programs running on a board large enough to be caught in the
// middle of a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/new_user_record.h"
#include "common/scratch_dir.h"
#include "common/user_id_record.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

using std::chrono::duration;
using std::chrono::steady_clock;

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
  // Extra environment of the run. dupfinder and crosscheck get a memory
  // budget below one record, so that they compare every pair reading one
  // record at a time: their slowest walk, long enough for a key to land in
  // the middle of it.
  const char* env = nullptr;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

constexpr char kOldReport[] = "A LINE FROM AN EARLIER RUN\r\n";

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

void Put(std::string& record, const FieldLayout& field, std::string text) {
  record.replace(field.offset, field.width,
                 Padded(std::move(text), field.width));
}

// `count` registrations, each with its own user ID; registration i was born
// on day 50 * i of the old users' calendar below.
std::string Registrations(int count) {
  std::string bytes;
  bytes.reserve(size_t(count) * NewUserRecord::kRecordLength);
  for (int i = 0; i < count; ++i) {
    std::string record(NewUserRecord::kRecordLength, ' ');
    Put(record, NewUserRecord::kLeadA, std::to_string(100000 + i));
    Put(record, NewUserRecord::kUserId, "USER NUMBER " + std::to_string(i));
    Put(record, NewUserRecord::kStreetAddress, "NEW ROAD " + std::to_string(i));
    Put(record, NewUserRecord::kBirthday, std::to_string(10000000 + 50 * i));
    bytes += record;
  }
  return bytes;
}

// `count` existing users of one kind ("OLD", "DUP"), user j born on day j;
// users of different kinds share no phone4 and no street prefix, and no
// registration's either.
std::string Users(int count, std::string_view kind) {
  std::string bytes;
  for (int j = 0; j < count; ++j) {
    std::string record(UserIdRecord::kRecordLength, ' ');
    Put(record, UserIdRecord::kUserId,
        std::string(kind) + " USER " + std::to_string(j));
    Put(record, UserIdRecord::kBirthday, std::to_string(10000000 + j));
    Put(record, UserIdRecord::kStreetAddress,
        std::string(kind) + " LANE " + std::to_string(j));
    Put(record, UserIdRecord::kPhone4, std::string(kind));
    bytes += record;
  }
  return bytes;
}

#define BOARD_FILE(name, expression)             \
  const std::string& name() {                    \
    static const std::string bytes = expression; \
    return bytes;                                \
  }

BOARD_FILE(ManyRegistrations, Registrations(50000))
BOARD_FILE(SomeRegistrations, Registrations(100))
BOARD_FILE(OldUsers, Users(10000, "OLD"))
BOARD_FILE(DuplicateUsers, Users(100, "DUP"))
BOARD_FILE(FewerRegistrations, Registrations(10000))
BOARD_FILE(BoardInfo,
           std::string("THE TEST BOARD\r\nBOX 1\r\nTOWN\r\nSYSOP\r\n"))
BOARD_FILE(Opening,
           std::string("Your account is ready.\r\nRead the rules.\r\n"))
BOARD_FILE(Closing, std::string("See you online.\r\n"))

const Program kWatched[] = {
    {"signups", {{"bbssup.txt", ManyRegistrations}}, {{"newusr.rpt", false}}},
    {"replies", {{"wgssup.txt", ManyRegistrations}}, {{"replies.rpt", true}}},
    {"dupfinder",
     {{"bbssup.txt", SomeRegistrations}, {"userid.dta", OldUsers}},
     {{"possdup.rpt", false}},
     false,
     "BBS_MEMORY_BUDGET=1"},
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
    {{"userid.dup", DuplicateUsers}, {"userid.dta", OldUsers}},
    {{"cuposdup.rpt", false}},
    false,
    "BBS_MEMORY_BUDGET=1"};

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
    if (p.env != nullptr) options.env.push_back(p.env);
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
      EXPECT_EQ(dir.ReadFile(input.path), input.bytes()) << input.path;
    }
  }
};

// The reports of an uninterrupted run, and how long the run took.
struct FullRun {
  std::vector<std::string> reports;
  double seconds;
};

const FullRun& Uninterrupted(const Program& p) {
  static std::map<std::string, FullRun> runs;
  auto found = runs.find(p.name);
  if (found != runs.end()) return found->second;
  Board board(p);
  auto start = steady_clock::now();
  RunResult result = board.Run();
  double seconds = duration<double>(steady_clock::now() - start).count();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  return runs[p.name] = {board.Reports(), seconds};
}

void Signal(pid_t pid, int signal) { ASSERT_EQ(::kill(pid, signal), 0); }

void Sleep(double seconds) {
  std::this_thread::sleep_for(duration<double>(seconds));
}

// The reports left by a broken or halted run: each one the old report
// untouched, or a run of whole lines that begins the uninterrupted run's
// report (after the old one, for a report appended to).
void ExpectWholeLinePrefixes(const Board& board, const FullRun& full) {
  std::vector<std::string> reports = board.Reports();
  for (size_t i = 0; i < reports.size(); ++i) {
    const std::string& report = reports[i];
    const std::string& whole = full.reports[i];
    SCOPED_TRACE(board.program.reports[i].name);
    if (report == kOldReport) continue;
    EXPECT_TRUE(report.empty() || report.ends_with("\r\n"))
        << "ends inside a line after " << report.size() << " bytes";
    EXPECT_TRUE(whole.starts_with(report))
        << report.size() << " bytes are not a prefix of the full report";
    if (board.program.reports[i].appends) {
      EXPECT_TRUE(report.starts_with(kOldReport));
    }
  }
}

// Presses the pause key as soon as the run watches the keys, so that it
// halts before one of its first steps however fast the rest of it goes;
// true once the run is halted.
bool HaltEarly(pid_t pid) {
  if (!AwaitCaught(pid, SIGTSTP, 10)) return false;
  return ::kill(pid, SIGTSTP) == 0 && AwaitState(pid, 'T', 10);
}

class KeyboardTest : public testing::TestWithParam<Program> {};

TEST_P(KeyboardTest, BreakEndsTheRunBetweenLines) {
  const FullRun& full = Uninterrupted(GetParam());
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> delay(0, full.seconds);
  int broken = 0;
  for (int i = 0; i < 8; ++i) {
    double after = delay(random);
    SCOPED_TRACE("SIGINT after " + std::to_string(after) + " s");
    Board board(GetParam());
    board.options.while_running = [&](pid_t pid) {
      ASSERT_TRUE(AwaitCaught(pid, SIGINT, 10));
      Sleep(after);
      ::kill(pid, SIGINT);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    // A break that comes after the program has given the key back, in the
    // moment before it exits, ends the process the default way: but only
    // once every file is closed.
    if (result.out.empty() || result.status == 128 + SIGINT) {
      EXPECT_EQ(board.Reports(), full.reports) << "finished before the break";
      continue;
    }
    EXPECT_EQ(result.status, 0);
    ++broken;
    EXPECT_EQ(result.out, "*Break*");
    ExpectWholeLinePrefixes(board, full);
  }
  EXPECT_GT(broken, 0) << "no run was caught by its break";
}

TEST_P(KeyboardTest, PauseHaltsBetweenLinesUntilContinued) {
  const FullRun& full = Uninterrupted(GetParam());
  Board board(GetParam());
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(HaltEarly(pid)) << "not halted";
    Sleep(0.05);
    EXPECT_EQ(ProcessState(pid), 'T') << "the halt did not last";
    ExpectWholeLinePrefixes(board, full);
    Signal(pid, SIGCONT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.Reports(), full.reports);
}

TEST_P(KeyboardTest, BreakDuringAHaltOnlyEndsTheHalt) {
  const FullRun& full = Uninterrupted(GetParam());
  Board board(GetParam());
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(HaltEarly(pid));
    Signal(pid, SIGINT);
    Signal(pid, SIGTSTP);  // a pause during the halt has no effect either
    Signal(pid, SIGCONT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "") << "the run did not go on to its end";
  EXPECT_EQ(board.Reports(), full.reports);
}

TEST_P(KeyboardTest, SecondBreakAfterAHaltEndsTheRun) {
  const FullRun& full = Uninterrupted(GetParam());
  Board board(GetParam());
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(HaltEarly(pid));
    Signal(pid, SIGINT);
    Signal(pid, SIGCONT);
    // The halt holds both keys back until it ends; the second break must
    // come after that.
    ASSERT_TRUE(AwaitUnblocked(pid, SIGINT, 10));
    Signal(pid, SIGINT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "*Break*");
  ExpectWholeLinePrefixes(board, full);
  EXPECT_NE(board.Reports(), full.reports);
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardTest, testing::ValuesIn(kWatched),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

// crosscheck always runs to its end: neither key has any effect on it.
TEST(CrosscheckKeysTest, BreakAndPauseAreIgnored) {
  const FullRun& full = Uninterrupted(kCrosscheck);
  Board board(kCrosscheck);
  board.options.while_running = [&](pid_t pid) {
    for (int i = 0; i < 4; ++i) {
      Sleep(full.seconds / 8);
      ::kill(pid, SIGINT);
      ::kill(pid, SIGTSTP);
      EXPECT_NE(ProcessState(pid), 'T');
    }
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.Reports(), full.reports);
  EXPECT_NE(full.reports[0], "") << "the board has no match to report";
}

}  // namespace
}  // namespace bbs::e2e

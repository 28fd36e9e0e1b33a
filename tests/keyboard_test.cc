// The break and pause keys, sent as the terminal sends them (SIGINT,
// SIGTSTP) to programs running on a board large enough to be caught in the
// middle of a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "common/new_user_record.h"
#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

using std::chrono::duration;
using std::chrono::steady_clock;

struct Program {
  const char* name;
  const char* input;
  const char* report;
  bool appends;  // else the report is replaced
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kWatched[] = {
    {"signups", "bbssup.txt", "newusr.rpt", false},
    {"replies", "wgssup.txt", "replies.rpt", true},
};

constexpr char kOldReport[] = "A LINE FROM AN EARLIER RUN\r\n";

// `count` registrations, each with its own user ID.
const std::string& LargeBoard() {
  static const std::string board = [] {
    constexpr int kCount = 50000;
    std::string bytes;
    bytes.reserve(size_t(kCount) * NewUserRecord::kRecordLength);
    for (int i = 0; i < kCount; ++i) {
      std::string record(NewUserRecord::kRecordLength, ' ');
      std::string lead = std::to_string(100000 + i);
      std::string id = "USER NUMBER " + std::to_string(i);
      record.replace(NewUserRecord::kLeadA.offset, lead.size(), lead);
      record.replace(NewUserRecord::kUserId.offset, id.size(), id);
      bytes += record;
    }
    return bytes;
  }();
  return board;
}

struct Board {
  ScratchDir dir;
  explicit Board(const Program& p) {
    dir.WriteFile(p.input, LargeBoard());
    dir.WriteFile(p.report, kOldReport);
  }
};

// The report of an uninterrupted run, and how long the run took.
struct FullRun {
  std::string report;
  double seconds;
};

const FullRun& Uninterrupted(const Program& p) {
  static std::map<std::string, FullRun> runs;
  auto found = runs.find(p.name);
  if (found != runs.end()) return found->second;
  Board board(p);
  auto start = steady_clock::now();
  RunResult result = RunProgram(p.name, board.dir.path());
  double seconds = duration<double>(steady_clock::now() - start).count();
  EXPECT_EQ(result.status, 0);
  return runs[p.name] = {board.dir.ReadFile(p.report), seconds};
}

void Signal(pid_t pid, int signal) { ASSERT_EQ(::kill(pid, signal), 0); }

void Sleep(double seconds) {
  std::this_thread::sleep_for(duration<double>(seconds));
}

// A report left by a broken or halted run: the old one untouched, or a
// run of whole lines that begins the uninterrupted run's report.
void ExpectWholeLinePrefix(const std::string& report, const std::string& full,
                           const Program& p) {
  if (report == kOldReport) return;
  EXPECT_TRUE(report.empty() || report.ends_with("\r\n"))
      << "ends inside a line after " << report.size() << " bytes";
  EXPECT_TRUE(full.starts_with(report))
      << report.size() << " bytes are not a prefix of the full report";
  if (p.appends) {
    EXPECT_TRUE(report.starts_with(kOldReport));
  }
}

class KeyboardTest : public testing::TestWithParam<Program> {};

TEST_P(KeyboardTest, BreakEndsTheRunBetweenLines) {
  const Program& p = GetParam();
  const FullRun& full = Uninterrupted(p);
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> delay(0, full.seconds);
  int broken = 0;
  for (int i = 0; i < 8; ++i) {
    double after = delay(random);
    SCOPED_TRACE("SIGINT after " + std::to_string(after) + " s");
    Board board(p);
    RunOptions options;
    options.while_running = [&](pid_t pid) {
      Sleep(after);
      ::kill(pid, SIGINT);
    };
    RunResult result = RunProgram(p.name, board.dir.path(), options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string report = board.dir.ReadFile(p.report);
    if (result.out.empty()) {
      EXPECT_EQ(report, full.report) << "finished before the break";
      continue;
    }
    ++broken;
    EXPECT_EQ(result.out, "*Break*");
    ExpectWholeLinePrefix(report, full.report, p);
    EXPECT_EQ(board.dir.ReadFile(p.input), LargeBoard());
  }
  EXPECT_GT(broken, 0) << "no run was caught by its break";
}

TEST_P(KeyboardTest, PauseHaltsBetweenLinesUntilContinued) {
  const Program& p = GetParam();
  const FullRun& full = Uninterrupted(p);
  Board board(p);
  RunOptions options;
  options.while_running = [&](pid_t pid) {
    Sleep(full.seconds / 4);
    Signal(pid, SIGTSTP);
    ASSERT_TRUE(AwaitState(pid, 'T', 10)) << "not halted";
    Sleep(0.05);
    EXPECT_EQ(ProcessState(pid), 'T') << "the halt did not last";
    ExpectWholeLinePrefix(board.dir.ReadFile(p.report), full.report, p);
    Signal(pid, SIGCONT);
  };
  RunResult result = RunProgram(p.name, board.dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.dir.ReadFile(p.report), full.report);
}

TEST_P(KeyboardTest, BreakDuringAHaltOnlyEndsTheHalt) {
  const Program& p = GetParam();
  const FullRun& full = Uninterrupted(p);
  Board board(p);
  RunOptions options;
  options.while_running = [&](pid_t pid) {
    Sleep(full.seconds / 4);
    Signal(pid, SIGTSTP);
    ASSERT_TRUE(AwaitState(pid, 'T', 10));
    Signal(pid, SIGINT);
    Signal(pid, SIGTSTP);  // a pause during the halt has no effect either
    Signal(pid, SIGCONT);
  };
  RunResult result = RunProgram(p.name, board.dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "") << "the run did not go on to its end";
  EXPECT_EQ(board.dir.ReadFile(p.report), full.report);
}

TEST_P(KeyboardTest, SecondBreakAfterAHaltEndsTheRun) {
  const Program& p = GetParam();
  const FullRun& full = Uninterrupted(p);
  Board board(p);
  RunOptions options;
  options.while_running = [&](pid_t pid) {
    Sleep(full.seconds / 4);
    Signal(pid, SIGTSTP);
    ASSERT_TRUE(AwaitState(pid, 'T', 10));
    Signal(pid, SIGINT);
    Signal(pid, SIGCONT);
    // The halt holds both keys back until it ends; the second break must
    // come after that.
    ASSERT_TRUE(AwaitUnblocked(pid, SIGINT, 10));
    Signal(pid, SIGINT);
  };
  RunResult result = RunProgram(p.name, board.dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "*Break*");
  ExpectWholeLinePrefix(board.dir.ReadFile(p.report), full.report, p);
  EXPECT_NE(board.dir.ReadFile(p.report), full.report);
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardTest, testing::ValuesIn(kWatched),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bbs::e2e

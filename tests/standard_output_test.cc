// A run whose standard output is closed (`prog >&-`, as some cron setups and
// daemons start programs) or a pipe whose reader has gone (`prog | head`)
// leaves every file exactly as the same run with a working screen does: its
// messages go nowhere, no file of the run gets a standard descriptor, and
// SIGPIPE never kills it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// A run that stops on error after writing some of its lines.
struct Stop {
  const char* what;
  const char* program;
  const char* changed;  // the input made a directory or removed
  std::function<void(const ScratchDir&)> prepare;
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.what; }

void MakeDirectory(const ScratchDir& dir, const char* name) {
  ::unlink(dir.PathOf(name).c_str());
  ::mkdir(dir.PathOf(name).c_str(), 0777);
}

const Stop kStops[] = {
    {"signups_report_a_directory", "signups", "",
     [](const ScratchDir& dir) { MakeDirectory(dir, "newusr.rpt"); }},
    {"crosscheck_input_a_directory", "crosscheck", "userid.dup",
     [](const ScratchDir& dir) { MakeDirectory(dir, "userid.dup"); }},
    {"welcomer_closing_text_missing", "welcomer", "letter2.txt",
     [](const ScratchDir& dir) {
       ::unlink(dir.PathOf("letter2.txt").c_str());
     }},
};

struct Screen {
  const char* what;
  // Sets the run's standard descriptors up in the child; false to give up.
  bool (*in_child)();
};

bool ClosedOutput() { return ::close(STDOUT_FILENO) == 0; }

bool AllClosed() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(fd);
  return true;
}

// Standard output a pipe nobody reads, with SIGPIPE as a shell leaves it.
bool BrokenPipe() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::close(ends[0]);
  ::signal(SIGPIPE, SIG_DFL);
  return ::dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
}

void PrintTo(const Screen& s, std::ostream* os) { *os << s.what; }

const Screen kScreens[] = {
    {"closed_output", ClosedOutput},
    {"all_three_closed", AllClosed},
    {"broken_pipe", BrokenPipe},
};

class BadScreenTest : public testing::TestWithParam<std::tuple<Stop, Screen>> {
};

TEST_P(BadScreenTest, StopOnErrorLeavesTheFilesAsWithAWorkingScreen) {
  const auto& [stop, screen] = GetParam();
  Board working(stop.program, Size::kSmall);
  stop.prepare(working.dir());
  RunResult seen = working.Run();
  ASSERT_EQ(seen.status, 1) << "no stop on error: " << seen.out;

  Board board(stop.program, Size::kSmall);
  stop.prepare(board.dir());
  board.options.in_child = screen.in_child;
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(board.AllFiles() == working.AllFiles());
  board.ExpectInputsUnchanged(stop.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScreenTest,
                         testing::Combine(testing::ValuesIn(kStops),
                                          testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) +
                                  "_" + std::get<1>(info.param).what;
                         });

// A break whose "*Break*" cannot be shown still closes every file on its
// last whole line, and writes into none of them.
class BadScreenBreakTest
    : public testing::TestWithParam<std::tuple<const char*, Screen>> {};

TEST_P(BadScreenBreakTest, ClosesEveryFileOnAWholeLine) {
  const auto& [program, screen] = GetParam();
  const auto& full = FullOutputs(program, Size::kLarge);
  Board board(program, Size::kLarge);
  board.options.in_child = screen.in_child;
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(AwaitCaught(pid, SIGINT, 10));
    ASSERT_TRUE(AwaitBytesRead(pid, 4 << 20));
    ::kill(pid, SIGINT);
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(result.out, "");
  board.ExpectInputsUnchanged();
  EXPECT_TRUE(ExpectWholeLinePrefixes(board, full))
      << "the break came too late";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScreenBreakTest,
                         testing::Combine(testing::Values("signups", "welcomer",
                                                          "replies"),
                                          testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).what;
                         });

}  // namespace
}  // namespace bbs::e2e

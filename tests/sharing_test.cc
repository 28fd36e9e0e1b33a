// One file under two names, and two runs at once: a run never reads back
// what it writes, never empties its own input, and never writes where
// another run writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

std::string Message(std::string_view program, std::string_view text,
                    std::string_view place) {
  return "\r\n" + std::string(text) + " in " + std::string(program) + " " +
         std::string(place) + "\r\n";
}

// A run that never ends is ended by its CPU limit rather than the test's
// deadline.
bool LimitCpu() {
  rlimit limit{20, 20};
  return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

struct TwoNames {
  const char* program;
  const char* name;     // made another name of `target`
  const char* target;   // an input or output of the board
  bool symbolic;        // else a hard link
  const char* refused;  // the opening refused
};

void PrintTo(const TwoNames& c, std::ostream* os) {
  *os << c.program << " " << c.name << (c.symbolic ? " -> " : " = ")
      << c.target;
}

const TwoNames kTwoNames[] = {
    // The report is opened first, the inputs after it.
    {"crosscheck", "cuposdup.rpt", "userid.dta", true, "userid.dta"},
    {"crosscheck", "cuposdup.rpt", "userid.dup", false, "userid.dup"},
    // The letter texts are read while the letters are appended to.
    {"welcomer", "letter.txt", "usrltr.txt", true, "letter.txt"},
    {"welcomer", "letter2.txt", "usrltr.txt", false, "letter2.txt"},
    {"welcomer", "board.inf", "password.dat", true, "board.inf"},
    // The reports are opened after the inputs.
    {"signups", "newusr.rpt", "bbssup.txt", true, "newusr.rpt"},
    {"dupfinder", "possdup.rpt", "userid.dta", false, "possdup.rpt"},
    {"replies", "replies.rpt", "wgssup.txt", true, "replies.rpt"},
};

class TwoNamesTest : public testing::TestWithParam<TwoNames> {};

TEST_P(TwoNamesTest, SecondOpeningIsRefusedAndTheTargetKept) {
  const TwoNames& c = GetParam();
  Board board(c.program, Size::kSmall);
  const ScratchDir& dir = board.dir();
  ::unlink(dir.PathOf(c.name).c_str());
  if (c.symbolic) {
    ASSERT_EQ(::symlink(c.target, dir.PathOf(c.name).c_str()), 0);
  } else {
    ASSERT_EQ(::link(dir.PathOf(c.target).c_str(), dir.PathOf(c.name).c_str()),
              0);
  }
  const std::string target = dir.ReadFile(c.target);
  board.options.in_child = LimitCpu;
  RunResult result = board.Run();
  EXPECT_EQ(result.out, Message(c.program, "File already open",
                                "opening " + std::string(c.refused)));
  EXPECT_EQ(result.status, 1);
  board.ExpectInputsUnchanged(c.name);
  std::string now = dir.ReadFile(c.target);
  if (std::string_view(c.target).ends_with(".txt") &&
      std::string_view(c.program) == "welcomer") {
    // An output: it keeps what it held and gets only whole lines.
    EXPECT_TRUE(now.starts_with(target));
    EXPECT_TRUE(now.ends_with("\r\n"));
  } else {
    EXPECT_EQ(now, target);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoNamesTest, testing::ValuesIn(kTwoNames));

// Whether process `pid` holds a lock on the file at `path` (/proc/locks).
bool HoldsLock(pid_t pid, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::string holder = " " + std::to_string(pid) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(holder) != std::string::npos &&
        line.find(inode) != std::string::npos &&
        line.find("WRITE") != std::string::npos) {
      return true;
    }
  }
  return false;
}

class TwoRunsTest : public testing::TestWithParam<const char*> {};

// The first run holds its outputs for the whole run; a second one in the
// same directory meanwhile is refused at once and changes nothing, and the
// first goes on to its end undisturbed.
TEST_P(TwoRunsTest, SecondRunIsRefusedWhileTheFirstHoldsItsOutput) {
  const char* program = GetParam();
  const auto& full = FullOutputs(program, Size::kLarge);
  Board board(program, Size::kLarge);
  const std::string first_output = board.outputs().front().name;
  RunResult second;
  std::map<std::string, std::string> before, after;
  // Held before its first write, the first run has opened and locked
  // every output.
  board.options.hold_before_writes = {1};
  board.options.while_running = [&](pid_t pid) {
    Hold hold(pid, 1);
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(HoldsLock(pid, board.dir().PathOf(first_output)));
    before = board.Files();
    RunOptions alone = board.options;
    alone.while_running = nullptr;
    alone.hold_before_writes.clear();
    second = RunProgram(program, board.dir().path(), alone);
    after = board.Files();
  };
  RunResult first = board.Run();
  EXPECT_EQ(second.out,
            Message(program, "Permission denied", "opening " + first_output));
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(before == after) << "the refused run changed a file";
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(board.Outputs() == full) << "the first run was disturbed";
  board.ExpectInputsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Programs, TwoRunsTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace bbs::e2e

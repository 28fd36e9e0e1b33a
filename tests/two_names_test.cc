// One file under two names (a symbolic or hard link): a run never reads
// back what it writes and never empties its own input; the second opening
// of the file is refused before anything is created, emptied or written
// through it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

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

}  // namespace
}  // namespace bbs::e2e

// One file under two names (a symbolic or hard link): a run never reads
// back what it writes and never empties its own input; the second opening
// of the file is refused before anything is created, emptied, written or
// given another mode through it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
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
    // An output that is another name of an input opened after it: the
    // input keeps its bytes and its mode, and the run writes nothing
    // anywhere.
    {"welcomer", "password.dat", "letter.txt", false, "letter.txt"},
    {"welcomer", "password.dat", "letter2.txt", false, "letter2.txt"},
    {"welcomer", "usrltr.txt", "board.inf", false, "board.inf"},
    {"welcomer", "usrltr.txt", "letter.txt", false, "letter.txt"},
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
  // The program's other outputs are missing: none may be created.
  std::vector<std::string> missing;
  for (const Output& output : board.program().outputs) {
    if (output.name == c.name || output.name == c.target) continue;
    missing.emplace_back(output.name);
    ::unlink(dir.PathOf(output.name).c_str());
  }
  const std::string target = dir.ReadFile(c.target);
  const mode_t mode = ModeOf(dir.PathOf(c.target));
  board.options.in_child = LimitCpu;
  RunResult result = board.Run();
  EXPECT_EQ(result.out, Message(c.program, "File already open",
                                "opening " + std::string(c.refused)));
  EXPECT_EQ(result.status, 1);
  board.ExpectInputsUnchanged(c.name);
  EXPECT_EQ(dir.ReadFile(c.target), target) << "written through a second name";
  EXPECT_EQ(ModeOf(dir.PathOf(c.target)), mode);
  for (const std::string& name : missing) {
    EXPECT_FALSE(dir.Exists(name)) << name << " created";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoNamesTest, testing::ValuesIn(kTwoNames));

}  // namespace
}  // namespace bbs::e2e

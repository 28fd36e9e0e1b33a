// The command line of the five programs: --help and --version answer on
// standard output, anything else is refused with one line on standard
// error, and neither touches a file: no input is created, no report
// replaced or appended to, no password issued.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "testing/scratch_dir.h"
#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    // A directory is kept under its name with a slash and no bytes, so an empty directory that
    // appears or vanishes also changes the map.
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = ReadWholeFile(entry.path());
    }
  }
  return files;
}

// A board with nothing in it.
void Empty(const Board& board) {
  for (const auto& entry : fs::directory_iterator(board.dir().path())) {
    fs::remove_all(entry.path());
  }
}

// Only the arguments are replaced. Other options that a test has set on the board, such as
// stdout_fd, stay in force, and one board can be run several times.
RunResult RunWith(Board& board, std::vector<std::string> args) {
  board.options.args = std::move(args);
  return board.Run();
}

TEST(ArgumentsTest, HelpAndVersionAnswerAndTouchNothing) {
  for (const std::string& program : ProgramNames()) {
    for (bool laid_out : {false, true}) {
      Board board(program, Size::kSmall);
      // Help has to answer without any input present too, so each program is tried in a full board
      // and in an empty directory.
      if (!laid_out) Empty(board);
      auto before = Snapshot(board.dir().path());
      RunResult help = RunWith(board, {"--help"});
      EXPECT_EQ(help.status, 0) << program;
      EXPECT_TRUE(help.out.starts_with(std::string("Usage: ") + program))
          << help.out;
      EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
      EXPECT_NE(help.out.find(std::string("man ") + program), std::string::npos)
          << help.out;
      EXPECT_EQ(help.err, "") << program;
      RunResult version = RunWith(board, {"--version"});
      EXPECT_EQ(version.status, 0) << program;
      EXPECT_EQ(version.out, program + " (bbstools) 1.0.0\n");
      EXPECT_EQ(version.err, "") << program;
      // One comparison after both runs covers --help and --version together.
      EXPECT_EQ(Snapshot(board.dir().path()), before)
          << program << (laid_out ? " in a board" : " in an empty directory");
    }
  }
}

TEST(ArgumentsTest, AnyOtherArgumentIsRefusedBeforeTheRun) {
  // An accepted option counts only when it stands alone: --help given twice and --version with a
  // second word are refused like unknown words. The empty argument and the terminal escape
  // sequence are here for the message that has to report them.
  const std::vector<std::string> refused[] = {
      {"-h"},         {"--helpp"},          {"/?"},
      {"bbssup.txt"}, {"--help", "--help"}, {"--version", "x"},
      {""},           {"\x1b[2J"},          {"-"},
  };
  for (const std::string& program : ProgramNames()) {
    for (const auto& args : refused) {
      Board board(program, Size::kSmall);
      auto before = Snapshot(board.dir().path());
      RunResult result = RunWith(board, args);
      std::string shown = program + " " + args[0];
      EXPECT_EQ(result.status, 2) << shown;
      EXPECT_EQ(result.out, "") << shown;
      EXPECT_TRUE(result.err.starts_with(program + ": ")) << result.err;
      // The first line end must also be the last byte. For an empty err both sides would be npos
      // and compare equal, so it is the starts_with check above that rules out a missing message.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1)
          << "one line: " << result.err;
      // The refused argument may be reported, but its escape byte must not reach the operator's
      // terminal as it is.
      EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
      EXPECT_EQ(Snapshot(board.dir().path()), before) << shown;
    }
  }
}

TEST(ArgumentsTest, HelpThatCannotBeWrittenIsAFailure) {
  Board board("signups", Size::kSmall);
  // On Linux /dev/full opens normally and fails each write with "No space left on device", so the
  // error arises only once the help text is written.
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  board.options.stdout_fd = full;
  RunResult result = RunWith(board, {"--help"});
  ::close(full);
  // A failed write gives 1, which keeps it apart from the 2 of a refused argument.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "signups: cannot write to standard output: No space left on "
            "device\n");
}

TEST(ArgumentsTest, WithoutArgumentsTheRunGoesOn) {
  Board board("signups", Size::kSmall);
  // Even with no input there the run succeeds and creates both files, which shows that the tests
  // above would notice a run that had started.
  Empty(board);
  RunResult result = RunWith(board, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(board.dir().Exists("bbssup.txt"));
  EXPECT_TRUE(board.dir().Exists("newusr.rpt"));
}

}  // namespace
}  // namespace bbs::e2e

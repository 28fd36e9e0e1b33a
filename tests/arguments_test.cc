// The command line of the five programs: --help and --version answer on
// standard output, anything else is refused with one line on standard
// error, and neither touches a file: no input is created, no report
// replaced or appended to, no password issued.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kPrograms[] = {"signups", "replies", "dupfinder",
                                 "crosscheck", "welcomer"};

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// A board directory in which a run would change something: inputs, old
// reports, drive C: for welcomer.
void LayOutBoard(const ScratchDir& dir) {
  std::string registration =
      NewUserRecords("lead_a,user_id,birthday\n1,JOHN SMITH,04/12/61\n");
  dir.WriteFile("bbssup.txt", registration);
  dir.WriteFile("wgssup.txt", registration);
  fs::create_directories(dir.PathOf("zara6"));
  dir.WriteFile("zara6/bbssup.txt", registration);
  dir.WriteFile("userid.dta",
                UserIdRecords("user_id,birthday\nOLD,04/12/61\n"));
  dir.WriteFile("userid.dup",
                UserIdRecords("user_id,birthday\nNEW,04/12/61\n"));
  dir.WriteFile("board.inf", "Board\r\nLine 2\r\nLine 3\r\nSysop\r\n");
  dir.WriteFile("letter.txt", "Hello.\r\n");
  dir.WriteFile("letter2.txt", "Bye.\r\n");
  for (const char* report : {"newusr.rpt", "replies.rpt", "possdup.rpt",
                             "cuposdup.rpt", "password.dat", "usrltr.txt"}) {
    dir.WriteFile(report, "old\r\n");
  }
}

RunResult RunWith(const char* program, const ScratchDir& dir,
                  std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.env.push_back("DOS_DRIVE_C=" + dir.path());
  return RunProgram(program, dir.path(), options);
}

TEST(ArgumentsTest, HelpAndVersionAnswerAndTouchNothing) {
  for (const char* program : kPrograms) {
    for (bool board : {false, true}) {
      ScratchDir dir;
      if (board) LayOutBoard(dir);
      auto before = Snapshot(dir.path());
      RunResult help = RunWith(program, dir, {"--help"});
      EXPECT_EQ(help.status, 0) << program;
      EXPECT_TRUE(help.out.starts_with(std::string("Usage: ") + program))
          << help.out;
      EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
      EXPECT_NE(help.out.find(std::string("man ") + program), std::string::npos)
          << help.out;
      EXPECT_EQ(help.err, "") << program;
      RunResult version = RunWith(program, dir, {"--version"});
      EXPECT_EQ(version.status, 0) << program;
      EXPECT_EQ(version.out, std::string(program) + " (bbstools) 1.0.0\n");
      EXPECT_EQ(version.err, "") << program;
      EXPECT_EQ(Snapshot(dir.path()), before)
          << program << (board ? " in a board" : " in an empty directory");
    }
  }
}

TEST(ArgumentsTest, AnyOtherArgumentIsRefusedBeforeTheRun) {
  const std::vector<std::string> refused[] = {
      {"-h"},         {"--helpp"},          {"/?"},
      {"bbssup.txt"}, {"--help", "--help"}, {"--version", "x"},
      {""},           {"\x1b[2J"},          {"-"},
  };
  for (const char* program : kPrograms) {
    for (const auto& args : refused) {
      ScratchDir dir;
      LayOutBoard(dir);
      auto before = Snapshot(dir.path());
      RunResult result = RunWith(program, dir, args);
      std::string shown = program + std::string(" ") + args[0];
      EXPECT_EQ(result.status, 2) << shown;
      EXPECT_EQ(result.out, "") << shown;
      EXPECT_TRUE(result.err.starts_with(std::string(program) + ": "))
          << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1)
          << "one line: " << result.err;
      EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
      EXPECT_EQ(Snapshot(dir.path()), before) << shown;
    }
  }
}

TEST(ArgumentsTest, HelpThatCannotBeWrittenIsAFailure) {
  ScratchDir dir;
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  RunOptions options;
  options.args = {"--help"};
  options.stdout_fd = full;
  RunResult result = RunProgram("signups", dir.path(), options);
  ::close(full);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "signups: cannot write to standard output: No space left on "
            "device\n");
}

TEST(ArgumentsTest, WithoutArgumentsTheRunGoesOn) {
  ScratchDir dir;
  RunResult result = RunWith("signups", dir, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(dir.Exists("bbssup.txt"));
  EXPECT_TRUE(dir.Exists("newusr.rpt"));
}

}  // namespace
}  // namespace bbs::e2e

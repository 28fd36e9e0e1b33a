#include "common/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/failure.h"
#include "common/faulty_os.h"
#include "common/scratch_dir.h"

namespace bbs {
namespace {

// Runs `procedure` as program "test" and returns its exit status, with
// what it showed on standard output in `shown`.
int RunCapturing(void (*procedure)(FileTable&), std::string* shown) {
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  std::FILE* capture = std::tmpfile();
  ::dup2(::fileno(capture), STDOUT_FILENO);
  int status = RunProgram("test", procedure);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::rewind(capture);
  shown->clear();
  char chunk[256];
  for (size_t k; (k = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) {
    shown->append(chunk, k);
  }
  std::fclose(capture);
  return status;
}

TEST(ProgramTest, NormalEndClosesEverythingAndShowsNothing) {
  ScratchDir dir;
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("one");
        files.OpenForAppending("b.rpt").Line("two");
      },
      &shown);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "one\r\n");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "two\r\n");
}

TEST(ProgramTest, StopOnErrorShowsTheMessageAndKeepsWhatWasWritten) {
  ScratchDir dir;
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("written before");
        files.OpenForAppending("b.rpt").Line("also kept");
        files.OpenRecord("nodir/in.dat", 10);
        files.OpenForWriting("never.rpt");
      },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown, "\r\nPath not found in test opening nodir/in.dat\r\n");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "written before\r\n");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "also kept\r\n");
  EXPECT_FALSE(dir.Exists("never.rpt"));
}

TEST(ProgramTest, FailuresWhileClosingAreShownAndClosingGoesOn) {
  ScratchDir dir;
  FaultyOs os;
  os.FailNth(FaultyOs::kPwrite, 1, ENOSPC);
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("lost with its write-out");
        files.OpenForWriting("b.rpt").Line("kept");
        files.OpenRecord("nodir/in.dat", 10);
      },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown,
            "\r\nPath not found in test opening nodir/in.dat\r\n"
            "\r\nDisk full in test writing a.rpt\r\n");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "kept\r\n");
}

TEST(ProgramTest, FailureAtTheNormalEndIsAStopOnError) {
  ScratchDir dir;
  FaultyOs os;
  os.FailNth(FaultyOs::kPwrite, 1, EIO);
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) { files.OpenForWriting("a.rpt").Line("x"); },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown, "\r\nDevice I/O error in test writing a.rpt\r\n");
}

}  // namespace
}  // namespace bbs

// End-to-end tests of dupfinder that the data-driven cases cannot express:
// a report that the system refuses (a read-only file, made real for root by
// running the program as `nobody`) and a disk that fills in mid-report.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// `count` registrations that all share their birthday with the one existing
// user: a birthday group (101 bytes) for each.
std::string Registrations(int count) {
  std::string source;
  for (int i = 1; i <= count; ++i) {
    source += "record\nlead_a: " + std::to_string(i) + "\nuser_id: NEW USER " +
              std::to_string(i) + "\nbirthday: 04/12/61\n";
  }
  return NewUserRecords(source);
}

const std::string kUsers = UserIdRecords(
    "record\nuser_id: OLD USER\nbirthday: 04/12/61\nphone4: 9999\n");

TEST(DupfinderTest, ReadOnlyReportIsRefused) {
  ScratchDir dir;
  std::string board = Registrations(2);
  dir.WriteFile("bbssup.txt", board);
  dir.WriteFile("userid.dta", kUsers);
  dir.WriteFile("possdup.rpt", "old report\r\n");
  ::chmod(dir.PathOf("possdup.rpt").c_str(), 0444);
  RunOptions options;
  if (::geteuid() == 0) {
    // Root ignores permission bits; `nobody` needs to enter the directory
    // and read the inputs, nothing more.
    ::chmod(dir.path().c_str(), 0755);
    options.in_child = BecomeNobody;
  }
  RunResult result = RunProgram("dupfinder", dir.path(), options);
  if (result.status == 124) GTEST_SKIP() << "cannot run as nobody here";
  EXPECT_EQ(result.out,
            "\r\nPath/File access error in dupfinder opening possdup.rpt\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile("possdup.rpt"), "old report\r\n");
  EXPECT_EQ(dir.ReadFile("bbssup.txt"), board);
  EXPECT_EQ(dir.ReadFile("userid.dta"), kUsers);
}

TEST(DupfinderTest, FileSizeLimitIsDiskFull) {
  ScratchDir dir;
  std::string board = Registrations(30);
  dir.WriteFile("bbssup.txt", board);
  dir.WriteFile("userid.dta", kUsers);
  RunResult whole = RunProgram("dupfinder", dir.path());
  ASSERT_EQ(whole.status, 0);
  std::string full_report = dir.ReadFile("possdup.rpt");
  ASSERT_GT(full_report.size(), 3000u);

  RunOptions options;
  options.in_child = [] {
    rlimit limit{1000, 1000};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  RunResult result = RunProgram("dupfinder", dir.path(), options);
  EXPECT_EQ(result.out, "\r\nDisk full in dupfinder writing possdup.rpt\r\n");
  EXPECT_EQ(result.status, 1);
  // The first write-out of 512 bytes is whole, the second is cut at the
  // limit, and nothing more reaches the file.
  EXPECT_EQ(dir.ReadFile("possdup.rpt"), full_report.substr(0, 1000));
  EXPECT_EQ(dir.ReadFile("bbssup.txt"), board);
  EXPECT_EQ(dir.ReadFile("userid.dta"), kUsers);
}

}  // namespace
}  // namespace bbs::e2e

// How signups and replies end when the system refuses them something: a
// read-only or write-protected report, a write-protected input, no file
// descriptor left, a file-size limit. CI runs as root, which ignores
// permission bits, so each refusal here is made real by other means.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

struct Program {
  const char* name;
  const char* input;
  const char* report;
  const char* report_open_role;  // what no descriptor for the report gives
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"signups", "bbssup.txt", "newusr.rpt", "Too many files"},
    {"replies", "wgssup.txt", "replies.rpt", "Path/File access error"},
};

// Registrations enough for a report of several kilobytes.
std::string Board(int count) {
  std::string source;
  for (int i = 1; i <= count; ++i) {
    source += "record\nlead_a: " + std::to_string(10000 + i) +
              "\nuser_id: USER " + std::to_string(i) + "\n";
  }
  return NewUserRecords(source);
}

std::string Message(const Program& p, const std::string& text,
                    const std::string& place) {
  return "\r\n" + text + " in " + p.name + " " + place + "\r\n";
}

bool SetImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// In the child: `path` becomes a read-only bind mount of itself, in a
// mount namespace of the child's own.
std::function<bool()> WriteProtect(std::string path) {
  return [path] {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) ==
               0 &&
           ::mount("none", path.c_str(), nullptr,
                   MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  };
}

std::function<bool()> Limit(int resource, rlim_t value) {
  return [resource, value] {
    rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
  };
}

class RefusalTest : public testing::TestWithParam<Program> {};

TEST_P(RefusalTest, ReadOnlyReportIsAnAccessError) {
  const Program& p = GetParam();
  ScratchDir dir;
  std::string board = Board(3);
  dir.WriteFile(p.input, board);
  dir.WriteFile(p.report, "old report\r\n");
  std::string report = dir.PathOf(p.report);
  ::chmod(report.c_str(), 0444);
  if (::geteuid() == 0 && !SetImmutable(report, true)) {
    GTEST_SKIP() << "cannot make a file read-only for root here";
  }
  RunResult result = RunProgram(p.name, dir.path());
  SetImmutable(report, false);
  EXPECT_EQ(result.out, Message(p, "Path/File access error",
                                "opening " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile(p.report), "old report\r\n");
  EXPECT_EQ(dir.ReadFile(p.input), board);
}

TEST_P(RefusalTest, WriteProtectedReportIsPermissionDenied) {
  const Program& p = GetParam();
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  ScratchDir dir;
  std::string board = Board(3);
  dir.WriteFile(p.input, board);
  dir.WriteFile(p.report, "old report\r\n");
  RunOptions options;
  options.in_child = WriteProtect(dir.PathOf(p.report));
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out, Message(p, "Permission denied",
                                "opening " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile(p.report), "old report\r\n");
  EXPECT_EQ(dir.ReadFile(p.input), board);
}

TEST_P(RefusalTest, WriteProtectedInputIsStillRead) {
  const Program& p = GetParam();
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  ScratchDir dir;
  std::string board = Board(3);
  dir.WriteFile(p.input, board);
  RunOptions options;
  options.in_child = WriteProtect(dir.PathOf(p.input));
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(dir.ReadFile(p.report).find("USER 3 "), std::string::npos);
  EXPECT_EQ(dir.ReadFile(p.input), board);
}

TEST_P(RefusalTest, NoDescriptorLeftForTheReport) {
  // Four descriptors: standard input, output and error, and the input file.
  // (The program loader needs the fourth for a moment before the program
  // starts, so the input itself always gets one.)
#ifdef BBS_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer runtime holds descriptors of its own";
#endif
  const Program& p = GetParam();
  ScratchDir dir;
  std::string board = Board(3);
  dir.WriteFile(p.input, board);
  RunOptions options;
  options.in_child = Limit(RLIMIT_NOFILE, 4);
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out,
            Message(p, p.report_open_role, "opening " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(dir.Exists(p.report));
  EXPECT_EQ(dir.ReadFile(p.input), board);
}

TEST_P(RefusalTest, FileSizeLimitIsDiskFull) {
  const Program& p = GetParam();
  ScratchDir dir;
  std::string board = Board(40);
  dir.WriteFile(p.input, board);
  RunOptions options;
  options.in_child = Limit(RLIMIT_FSIZE, 1000);
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out,
            Message(p, "Disk full", "writing " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  // The first write-out of 512 bytes is whole; the second was cut at the
  // limit, and nothing more reached the file.
  EXPECT_EQ(dir.ReadFile(p.report).size(), 1000u);
  EXPECT_EQ(dir.ReadFile(p.input), board);
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusalTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bbs::e2e

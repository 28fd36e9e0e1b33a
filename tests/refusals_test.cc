// How the programs end when the system refuses them something: a
// read-only or write-protected report, a write-protected input, no file
// descriptor left, an output locked by another run. CI runs as root, which
// ignores permission bits, so each refusal here is made real by other
// means. (The file-size limit is in disk_full_test.cc.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// What no descriptor left for the last file opened gives.
struct Refused {
  const char* program;
  const char* no_descriptor_left;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.program; }

const Refused kRefused[] = {
    {"signups", "Too many files"},
    {"replies", "Path/File access error"},
    {"dupfinder", "Too many files"},
    {"crosscheck", "Path/File access error"},
};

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

// In the child: each of `paths` becomes a read-only bind mount of itself,
// in a mount namespace of the child's own.
std::function<bool()> WriteProtect(std::vector<std::string> paths) {
  return [paths] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return false;
    }
    for (const std::string& path : paths) {
      if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount("none", path.c_str(), nullptr,
                  MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        return false;
      }
    }
    return true;
  };
}

std::function<bool()> Limit(int resource, rlim_t value) {
  return [resource, value] {
    rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
  };
}

class RefusalTest : public testing::TestWithParam<Refused> {};

TEST_P(RefusalTest, ReadOnlyReportIsAnAccessError) {
  Board board(GetParam().program, Size::kSmall);
  const std::string report(board.program().outputs[0].name);
  const std::string path = board.dir().PathOf(report);
  ::chmod(path.c_str(), 0444);
  if (::geteuid() == 0 && !SetImmutable(path, true)) {
    GTEST_SKIP() << "cannot make a file read-only for root here";
  }
  RunResult result = board.Run();
  SetImmutable(path, false);
  EXPECT_EQ(result.out, Message(board.program().name, "Path/File access error",
                                "opening " + report));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(board.dir().ReadFile(report), kOldReport);
  board.ExpectInputsUnchanged();
}

TEST_P(RefusalTest, WriteProtectedReportIsPermissionDenied) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  Board board(GetParam().program, Size::kSmall);
  const std::string report(board.program().outputs[0].name);
  board.options.in_child = WriteProtect({board.dir().PathOf(report)});
  RunResult result = board.Run();
  EXPECT_EQ(result.out, Message(board.program().name, "Permission denied",
                                "opening " + report));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(board.dir().ReadFile(report), kOldReport);
  board.ExpectInputsUnchanged();
}

TEST_P(RefusalTest, WriteProtectedInputIsStillRead) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  const Files& full = FullOutputs(GetParam().program, Size::kSmall);
  Board board(GetParam().program, Size::kSmall);
  std::vector<std::string> paths;
  for (std::string_view input : board.program().inputs) {
    paths.push_back(board.dir().PathOf(input));
  }
  board.options.in_child = WriteProtect(paths);
  RunResult result = board.Run();
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  ExpectFullOutputs(board, full);
  board.ExpectInputsUnchanged();
}

TEST_P(RefusalTest, NoDescriptorLeftForTheLastFile) {
  // The standard three and one for each file opened before the last. (The
  // program loader needs the fourth for a moment before the program starts,
  // so the first file opened always gets one.)
#ifdef BBS_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer runtime holds descriptors of its own";
#endif
  Board board(GetParam().program, Size::kSmall);
  const Program& p = board.program();
  const std::string report(p.outputs[0].name);
  board.RemoveOutputs();
  board.options.in_child = Limit(RLIMIT_NOFILE, 3 + p.inputs.size());
  RunResult result = board.Run();
  std::string last(p.outputs_first ? p.inputs.back() : report);
  EXPECT_EQ(result.out,
            Message(p.name, GetParam().no_descriptor_left, "opening " + last));
  EXPECT_EQ(result.status, 1);
  if (p.outputs_first) {
    EXPECT_EQ(board.dir().ReadFile(report), "");
  } else {
    EXPECT_FALSE(board.dir().Exists(report));
  }
  board.ExpectInputsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusalTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) {
                           return std::string(info.param.program);
                         });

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

class TwoRunsTest : public testing::TestWithParam<std::string> {};

// The first run holds its outputs for the whole run; a second one in the
// same directory meanwhile is refused at once and changes nothing, and the
// first goes on to its end undisturbed.
TEST_P(TwoRunsTest, SecondRunIsRefusedWhileTheFirstHoldsItsOutput) {
  const std::string& program = GetParam();
  const Files& full = FullOutputs(program, Size::kLarge);
  Board board(program, Size::kLarge);
  const std::string first_output(board.program().outputs.front().name);
  RunResult second;
  Files before, after;
  // Held before its first write, the first run has opened and locked
  // every output.
  board.options.hold_before_writes = {1};
  board.options.while_running = [&](pid_t pid) {
    Hold hold(pid, 1);
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(HoldsLock(pid, board.dir().PathOf(first_output)));
    before = board.AllFiles();
    RunOptions alone = board.options;
    alone.while_running = nullptr;
    alone.hold_before_writes.clear();
    second = RunProgram(program, board.dir().path(), alone);
    after = board.AllFiles();
  };
  RunResult first = board.Run();
  EXPECT_EQ(second.out,
            Message(program, "Permission denied", "opening " + first_output));
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(before == after) << "the refused run changed a file";
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.status, 0);
  ExpectFullOutputs(board, full);
  board.ExpectInputsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Programs, TwoRunsTest,
                         testing::ValuesIn(ProgramNames()), ByProgramName());

}  // namespace
}  // namespace bbs::e2e

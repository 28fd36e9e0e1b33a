// How the programs end when the system refuses them something: a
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
#include <utility>
#include <vector>

#include "testing/same_bytes.h"
#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// Registrations enough for a report of several kilobytes, all born on the
// day of the one existing user below.
std::string Registrations(int count) {
  std::string sheet = "lead_a,user_id,birthday\n";
  for (int i = 1; i <= count; ++i) {
    sheet += std::to_string(10000 + i) + ",USER " + std::to_string(i) +
             ",04/12/61\n";
  }
  return NewUserRecords(sheet);
}

std::string DuplicateUsers(int count) {
  std::string sheet = "user_id,birthday,phone4\n";
  for (int i = 1; i <= count; ++i) {
    sheet += "USER " + std::to_string(i) + ",04/12/61,8888\n";
  }
  return UserIdRecords(sheet);
}

std::string OneOldUser(int) {
  return UserIdRecords("user_id,birthday,phone4\nOLD USER,04/12/61,9999\n");
}

struct Input {
  const char* name;
  std::string (*bytes)(int count);
};

struct Program {
  const char* name;
  std::vector<Input> inputs;  // in the order the program opens them
  const char* report;
  bool report_first;  // opened before the inputs
  // What no descriptor left for the last file opened gives.
  const char* no_descriptor_left;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"signups",
     {{"bbssup.txt", Registrations}},
     "newusr.rpt",
     false,
     "Too many files"},
    {"replies",
     {{"wgssup.txt", Registrations}},
     "replies.rpt",
     false,
     "Path/File access error"},
    {"dupfinder",
     {{"bbssup.txt", Registrations}, {"userid.dta", OneOldUser}},
     "possdup.rpt",
     false,
     "Too many files"},
    {"crosscheck",
     {{"userid.dta", OneOldUser}, {"userid.dup", DuplicateUsers}},
     "cuposdup.rpt",
     true,
     "Path/File access error"},
};

// The inputs of `p` for a board of `count` registrations or users, written
// into `dir`; what they hold, to compare with afterwards.
struct Inputs {
  std::vector<std::pair<std::string, std::string>> files;

  Inputs(const Program& p, const ScratchDir& dir, int count) {
    for (const Input& input : p.inputs) {
      files.emplace_back(input.name, input.bytes(count));
      dir.WriteFile(input.name, files.back().second);
    }
  }
  void ExpectUnchanged(const ScratchDir& dir) const {
    for (const auto& [name, bytes] : files) {
      EXPECT_SAME_BYTES(dir.ReadFile(name), bytes) << name;
    }
  }
};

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

class RefusalTest : public testing::TestWithParam<Program> {};

TEST_P(RefusalTest, ReadOnlyReportIsAnAccessError) {
  const Program& p = GetParam();
  ScratchDir dir;
  Inputs inputs(p, dir, 3);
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
  inputs.ExpectUnchanged(dir);
}

TEST_P(RefusalTest, WriteProtectedReportIsPermissionDenied) {
  const Program& p = GetParam();
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  ScratchDir dir;
  Inputs inputs(p, dir, 3);
  dir.WriteFile(p.report, "old report\r\n");
  RunOptions options;
  options.in_child = WriteProtect({dir.PathOf(p.report)});
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out, Message(p, "Permission denied",
                                "opening " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile(p.report), "old report\r\n");
  inputs.ExpectUnchanged(dir);
}

TEST_P(RefusalTest, WriteProtectedInputIsStillRead) {
  const Program& p = GetParam();
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  ScratchDir dir;
  Inputs inputs(p, dir, 3);
  RunOptions options;
  std::vector<std::string> paths;
  for (const Input& input : p.inputs) paths.push_back(dir.PathOf(input.name));
  options.in_child = WriteProtect(paths);
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(dir.ReadFile(p.report).find("USER 3 "), std::string::npos);
  inputs.ExpectUnchanged(dir);
}

TEST_P(RefusalTest, NoDescriptorLeftForTheLastFile) {
  // The standard three and one for each file opened before the last. (The
  // program loader needs the fourth for a moment before the program starts,
  // so the first file opened always gets one.)
#ifdef BBS_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer runtime holds descriptors of its own";
#endif
  const Program& p = GetParam();
  ScratchDir dir;
  Inputs inputs(p, dir, 3);
  RunOptions options;
  options.in_child = Limit(RLIMIT_NOFILE, 3 + p.inputs.size());
  RunResult result = RunProgram(p.name, dir.path(), options);
  std::string last = p.report_first ? p.inputs.back().name : p.report;
  EXPECT_EQ(result.out, Message(p, p.no_descriptor_left, "opening " + last));
  EXPECT_EQ(result.status, 1);
  if (p.report_first) {
    EXPECT_EQ(dir.ReadFile(p.report), "");
  } else {
    EXPECT_FALSE(dir.Exists(p.report));
  }
  inputs.ExpectUnchanged(dir);
}

TEST_P(RefusalTest, FileSizeLimitIsDiskFull) {
  const Program& p = GetParam();
  ScratchDir dir;
  Inputs inputs(p, dir, 40);
  ASSERT_EQ(RunProgram(p.name, dir.path()).status, 0);
  const std::string whole = dir.ReadFile(p.report);
  ASSERT_GT(whole.size(), 2000u);
  dir.WriteFile(p.report, "");
  RunOptions options;
  options.in_child = Limit(RLIMIT_FSIZE, 1000);
  RunResult result = RunProgram(p.name, dir.path(), options);
  EXPECT_EQ(result.out,
            Message(p, "Disk full", "writing " + std::string(p.report)));
  EXPECT_EQ(result.status, 1);
  // The disk took the first 1000 bytes; the file is cut back to the last
  // whole line among them, and nothing more reached it.
  EXPECT_SAME_BYTES(dir.ReadFile(p.report),
                    whole.substr(0, whole.rfind("\r\n", 998) + 2));
  inputs.ExpectUnchanged(dir);
}

INSTANTIATE_TEST_SUITE_P(Programs, RefusalTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bbs::e2e

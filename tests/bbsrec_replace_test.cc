// bbsrec build --force replaces a regular file only, keeps its owner,
// group and mode, and leaves no new file behind when it is ended by
// Ctrl+C, SIGTERM or SIGHUP while it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSheet = "user_id\nJOHN SMITH\n";

// Sorted, because a directory is listed in no particular order and the tests compare whole lists.
// Links are listed by their own names, dangling ones included.
std::vector<std::string> Names(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The options come by value and only their arguments are overwritten, so a caller's in_child,
// hold_before_writes and while_running still apply.
RunResult Build(const ScratchDir& dir, RunOptions options = {}) {
  options.args = {"build", "--force", "users.csv", "userid.dta"};
  return RunProgram("bbsrec", dir.path(), options);
}

TEST(BbsrecReplaceTest, RefusesWhatIsNoRegularFile) {
  struct Case {
    const char* what;
    std::function<bool(const ScratchDir&)> make;
    const char* kind;
    bool needs_root;
  };
  const Case cases[] = {
      {"link to the board's file",
       [](const ScratchDir& dir) {
         dir.WriteFile("board.dta", "the board's bytes");
         return ::symlink("board.dta", dir.PathOf("userid.dta").c_str()) == 0;
       },
       "a symbolic link", false},
      {"dangling link",
       [](const ScratchDir& dir) {
         // The target does not exist, so a check that followed the link would find no file at all
         // and take the name for free.
         return ::symlink("nowhere", dir.PathOf("userid.dta").c_str()) == 0;
       },
       "a symbolic link", false},
      {"directory",
       [](const ScratchDir& dir) {
         return ::mkdir(dir.PathOf("userid.dta").c_str(), 0755) == 0;
       },
       "a directory", false},
      {"pipe",
       [](const ScratchDir& dir) {
         return ::mkfifo(dir.PathOf("userid.dta").c_str(), 0600) == 0;
       },
       "a pipe", false},
      {"device node like /dev/null",
       [](const ScratchDir& dir) {
         // Making a device node needs privileges, hence needs_root. The numbers 1 and 3 are those
         // of /dev/null on Linux.
         return ::mknod(dir.PathOf("userid.dta").c_str(), S_IFCHR | 0666,
                        makedev(1, 3)) == 0;
       },
       "a device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    ScratchDir dir;
    dir.WriteFile("users.csv", kSheet);
    ASSERT_TRUE(c.make(dir));
    struct stat before {};
    // lstat describes the link itself. stat would describe its target, and would fail for the
    // dangling link.
    ASSERT_EQ(::lstat(dir.PathOf("userid.dta").c_str(), &before), 0);
    const auto names = Names(dir);
    RunResult result = Build(dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("bbsrec: userid.dta is ") + c.kind +
                              "; only a regular file is replaced, and "
                              "nothing was written\n");
    // The same names as before mean that no temporary file was left beside the target.
    EXPECT_EQ(Names(dir), names);
    struct stat after {};
    ASSERT_EQ(::lstat(dir.PathOf("userid.dta").c_str(), &after), 0);
    // An unchanged inode shows that the entry was left in place, not removed and made again.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Only the first case creates this file. Writing through the link would have changed its
    // bytes.
    if (dir.Exists("board.dta")) {
      EXPECT_EQ(dir.ReadFile("board.dta"), "the board's bytes");
    }
  }
}

// As root, the file of another user keeps him and his group; as anyone,
// the mode is kept, whatever the umask.
TEST(BbsrecReplaceTest, KeepsOwnerGroupAndMode) {
  constexpr uid_t kNobody = 65534;
  for (mode_t mode :
       {mode_t(0640), mode_t(0604), mode_t(0444), mode_t(02660)}) {
    SCOPED_TRACE(mode);
    ScratchDir dir;
    dir.WriteFile("users.csv", kSheet);
    dir.WriteFile("userid.dta", "old bytes");
    const std::string path = dir.PathOf("userid.dta");
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    // The mode is set after the owner because a change of owner may clear the set-group-ID bit
    // that 02660 carries.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    RunOptions options;
    // Runs in the child, so the test's own umask is untouched. If the new file's mode were left to
    // its creation, 077 would turn 0640 into 0600 and the comparison below would fail.
    options.in_child = [] {
      ::umask(077);
      return true;
    };
    RunResult result = Build(dir, options);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Writing over the old file in place would keep owner, group and mode without any effort. A
    // new inode proves that another file took the name, so the checks below mean something.
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
    // st_mode also holds the file type, and the mask leaves the permission and set-ID bits.
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Names(dir),
              (std::vector<std::string>{"userid.dta", "users.csv"}));
  }
}

// Held just before it writes the new file, then sent the signal: the old
// file stays and nothing else is left.
TEST(BbsrecReplaceTest, SignalWhileWritingLeavesNoNewFile) {
  // Letting go of a run that has ended writes to a FIFO nobody reads.
  struct IgnorePipe {
    void (*saved)(int) = ::signal(SIGPIPE, SIG_IGN);
    // Puts the earlier handling of SIGPIPE back however the test is left, also when an ASSERT
    // returns early.
    ~IgnorePipe() { ::signal(SIGPIPE, saved); }
  } ignore_pipe;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    dir.WriteFile("users.csv", kSheet);
    dir.WriteFile("userid.dta", "old bytes");
    const auto names = Names(dir);
    RunOptions options;
    options.hold_before_writes = {1};
    bool held = false;
    bool new_file_seen = false;
    options.while_running = [&](pid_t pid) {
      // The run is stopped here while the directory is inspected and the signal is sent, so the
      // outcome does not depend on timing.
      Hold hold(pid, 1);
      held = hold.held();
      // Exactly one extra name must exist at this moment. Without that, finding nothing left over
      // at the end would prove nothing.
      new_file_seen = Names(dir).size() == names.size() + 1;
      // A failing ASSERT returns from this lambda only, and the signal is then not sent. That is
      // why held and new_file_seen are recorded here and checked after the run.
      ASSERT_TRUE(AwaitCaught(pid, signal));
      ::kill(pid, signal);
    };
    RunResult result = Build(dir, options);
    ASSERT_TRUE(held) << "bbsrec ended before it wrote";
    EXPECT_TRUE(new_file_seen);
    // The status follows the shell's convention for a signal: 130 for SIGINT (2), 143 for SIGTERM
    // (15) and 129 for SIGHUP (1).
    EXPECT_EQ(result.status, 128 + signal) << result.err;
    EXPECT_EQ(Names(dir), names);
    EXPECT_EQ(dir.ReadFile("userid.dta"), "old bytes");
  }
}

}  // namespace
}  // namespace bbs::e2e

// A write-out that fails on a full disk or at the file-size limit leaves
// the file ending with a whole line: the message "Disk full", the file cut
// back to its last whole line, never below what an appended file held
// before the run; every other output closed with all its lines.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// The part of `text` up to the end of its last whole line within its first
// `held` bytes.
std::string WholeLinesOf(const std::string& text, size_t held) {
  if (held < 2) return "";
  size_t end = text.rfind("\r\n", held - 2);
  return end == std::string::npos ? "" : text.substr(0, end + 2);
}

std::string Message(const std::string& program, const std::string& file) {
  return "\r\nDisk full in " + program + " writing " + file + "\r\n";
}

struct Limit {
  const char* program;
  const char* full;  // the output that meets the limit first
  rlim_t bytes;      // the file-size limit
};

void PrintTo(const Limit& l, std::ostream* os) {
  *os << l.program << " " << l.bytes;
}

const Limit kLimits[] = {
    {"signups", "newusr.rpt", 5000},
    // The appended files hold kOldReport (28 bytes) before the run.
    {"replies", "replies.rpt", 3000},
    {"welcomer", "usrltr.txt", 4000},
    // A limit below the length at opening: nothing of the run is stored,
    // and what the file held stays.
    {"replies", "replies.rpt", 20},
};

class FileSizeLimitTest : public testing::TestWithParam<Limit> {};

TEST_P(FileSizeLimitTest, OutputEndsWithItsLastWholeLine) {
  const Limit& l = GetParam();
  const auto& full = FullOutputs(l.program, Size::kLarge);
  Board board(l.program, Size::kLarge);
  board.options.in_child = [&] {
    rlimit limit{l.bytes, l.bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  RunResult result = board.Run();
  // The file that met the limit first; another may meet it at closing.
  EXPECT_TRUE(result.out.starts_with(Message(l.program, l.full))) << result.out;
  EXPECT_EQ(result.status, 1);
  board.ExpectInputsUnchanged();
  const std::string whole = full.at(l.full);
  std::string expected = l.bytes < kOldReport.size()
                             ? std::string(kOldReport)
                             : WholeLinesOf(whole, size_t(l.bytes));
  EXPECT_EQ(board.Outputs().at(l.full), expected);
  ExpectWholeLinePrefixes(board, full);
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest, testing::ValuesIn(kLimits));

// A disk that fills up: a small tmpfs in a mount namespace of the test's
// own, with the inputs reached through symbolic links from outside it.
class FullDiskTest : public testing::TestWithParam<const char*> {};

TEST_P(FullDiskTest, OutputEndsWithItsLastWholeLine) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount";
  const char* program = GetParam();
  const auto& full = FullOutputs(program, Size::kLarge);
  Board board(program, Size::kLarge);
  ScratchDir disk;
  // The namespace ends with this test's process.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=16k"), 0);
  struct Unmount {
    const std::string& path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk.path()};
  for (const std::string& input : board.InputPaths()) {
    if (input.find('/') != std::string::npos) continue;  // beside the disk
    ASSERT_EQ(::symlink(board.dir().PathOf(input).c_str(),
                        disk.PathOf(input).c_str()),
              0);
  }
  for (const Output& output : board.outputs()) {
    disk.WriteFile(output.name, kOldReport);
  }
  RunOptions options = board.options;
  RunResult result = RunProgram(program, disk.path(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.starts_with("\r\nDisk full in ")) << result.out;
  board.ExpectInputsUnchanged();
  size_t grown = 0;
  for (const Output& output : board.outputs()) {
    SCOPED_TRACE(output.name);
    std::string now = disk.ReadFile(output.name);
    EXPECT_TRUE(now.ends_with("\r\n")) << now.size();
    EXPECT_TRUE(full.at(output.name).starts_with(now)) << now.size();
    if (now.size() > kOldReport.size()) ++grown;
  }
  EXPECT_GT(grown, 0u) << "the disk was full before the run";
}

INSTANTIATE_TEST_SUITE_P(Programs, FullDiskTest,
                         testing::Values("signups", "welcomer", "replies"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace bbs::e2e

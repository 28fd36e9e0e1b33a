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
// `held` bytes; of welcomer's letters, up to the end of the last whole
// letter (its form-feed line), or what the file held before the run.
std::string WholeLinesOf(const std::string& text, size_t held,
                         std::string_view output) {
  const std::string_view end_mark = output == "usrltr.txt" ? "\f\r\n" : "\r\n";
  const std::string before =
      output == "usrltr.txt" ? std::string(kOldReport) : "";
  if (held < end_mark.size()) return before;
  size_t end = text.rfind(end_mark, held - end_mark.size());
  if (end == std::string::npos) return before;
  return text.substr(0, end + end_mark.size());
}

struct Disk {
  const char* program;
  // The file-size limit in bytes, or 0 for a disk that fills up: a tmpfs
  // of `tmpfs` bytes in a mount namespace of the test's own, the inputs
  // reached through symbolic links from outside it.
  rlim_t limit;
  // The output that meets the limit first; "" for any.
  const char* full;
  const char* tmpfs = "16k";
};

void PrintTo(const Disk& d, std::ostream* os) {
  *os << d.program << " "
      << (d.limit ? std::to_string(d.limit) : "tmpfs " + std::string(d.tmpfs));
}

const Disk kDisks[] = {
    {"signups", 1000, "newusr.rpt"},
    {"signups", 5000, "newusr.rpt"},
    {"dupfinder", 1000, "possdup.rpt"},
    {"crosscheck", 1000, "cuposdup.rpt"},
    // The appended files hold kOldReport (28 bytes) before the run.
    {"replies", 1000, "replies.rpt"},
    {"replies", 3000, "replies.rpt"},
    // The letters end with their last whole letter, each announcing a
    // password that is in the password list (board.h).
    {"welcomer", 4000, "usrltr.txt"},
    {"welcomer", 150000, "usrltr.txt"},
    {"welcomer", 1000000, "usrltr.txt"},
    // A limit below the length at opening: nothing of the run is stored,
    // and what the file held stays.
    {"replies", 20, "replies.rpt"},
    {"signups", 0, "newusr.rpt"},
    {"replies", 0, "replies.rpt"},
    {"welcomer", 0, ""},
    // The letters fill the disk while the password list still needs room.
    {"welcomer", 0, "", "256k"},
    {"welcomer", 0, "", "1m"},
};

// Unmounts the tmpfs at `path` when it goes.
struct Unmount {
  const std::string& path;
  ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
};

class DiskFullTest : public testing::TestWithParam<Disk> {};

TEST_P(DiskFullTest, OutputEndsWithItsLastWholeLine) {
  const Disk& d = GetParam();
  if (d.limit == 0 && !CanMount()) GTEST_SKIP() << "needs root to mount";
  const Files& full = FullOutputs(d.program, Size::kLarge);
  Board board(d.program, Size::kLarge);
  RunResult result;
  Files outputs;
  if (d.limit > 0) {
    board.options.in_child = [&] {
      rlimit limit{d.limit, d.limit};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    result = board.Run();
    outputs = board.Outputs();
  } else {
    ScratchDir disk;
    // The namespace ends with this test's process.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", 0,
                      ("size=" + std::string(d.tmpfs)).c_str()),
              0);
    Unmount unmount{disk.path()};
    for (std::string_view input : board.program().inputs) {
      if (input.find('/') != std::string::npos) continue;  // beside the disk
      ASSERT_EQ(::symlink(board.dir().PathOf(input).c_str(),
                          disk.PathOf(input).c_str()),
                0);
    }
    for (const Output& output : board.program().outputs) {
      disk.WriteFile(output.name, kOldReport);
    }
    result = RunProgram(d.program, disk.path(), board.options);
    for (const Output& output : board.program().outputs) {
      outputs[std::string(output.name)] = disk.ReadFile(output.name);
    }
  }
  // The file that met the limit first; another may meet it at closing.
  const std::string first =
      *d.full
          ? Message(d.program, "Disk full", "writing " + std::string(d.full))
          : "\r\nDisk full in " + std::string(d.program) + " writing ";
  EXPECT_TRUE(result.out.starts_with(first)) << result.out;
  EXPECT_EQ(result.status, 1);
  board.ExpectInputsUnchanged();
  ExpectWholeLinePrefixes(board.program(), outputs, full);
  if (d.limit > 0) {
    const std::string& whole = full.at(d.full);
    EXPECT_EQ(outputs.at(d.full),
              d.limit < kOldReport.size()
                  ? std::string(kOldReport)
                  : WholeLinesOf(whole, size_t(d.limit), d.full));
  } else {
    size_t grown = 0;
    for (const auto& [name, bytes] : outputs) {
      if (bytes.size() > kOldReport.size()) ++grown;
    }
    EXPECT_GT(grown, 0u) << "the disk was full before the run";
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFullTest, testing::ValuesIn(kDisks));

}  // namespace
}  // namespace bbs::e2e

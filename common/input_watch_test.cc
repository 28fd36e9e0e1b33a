#include "common/input_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "common/file_table.h"
#include "testing/failure_of.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

constexpr int kLength = 143;

// Back-dates the file's modification time, and waits until the clock
// that stamps changes has passed its change time: a change made right
// after opening then shows in both even where that clock is coarse.
void BackDate(const std::string& path) {
  const struct timespec old[2] = {{820454400, 0}, {820454400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  auto past = [&] {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec &&
                                              now.tv_nsec > st.st_ctim.tv_nsec);
  };
  while (!past()) ::sched_yield();
}

void Overwrite(const std::string& path, off_t at, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at),
            ssize_t(bytes.size()));
  ::close(fd);
}

struct Change {
  const char* what;
  std::function<void(const ScratchDir&)> make;
  bool seen;  // whether the run must end with the change
};

const Change kChanges[] = {
    {"none", [](const ScratchDir&) {}, false},
    {"cut short inside the last record",
     [](const ScratchDir& dir) {
       ASSERT_EQ(::truncate(dir.PathOf("users.dta").c_str(), 3 * kLength - 9),
                 0);
     },
     true},
    {"grown by a record",
     [](const ScratchDir& dir) {
       Overwrite(dir.PathOf("users.dta"), 3 * kLength,
                 std::string(kLength, 'N'));
     },
     true},
    {"rewritten in place",
     [](const ScratchDir& dir) {
       Overwrite(dir.PathOf("users.dta"), kLength, "11/11/11");
     },
     true},
    {"its times set back after a rewrite",
     [](const ScratchDir& dir) {
       Overwrite(dir.PathOf("users.dta"), kLength, "11/11/11");
       BackDate(dir.PathOf("users.dta"));
     },
     true},
    // The run goes on reading the file it opened.
    {"replaced under its name",
     [](const ScratchDir& dir) {
       dir.WriteFile("new.dta", std::string(5 * kLength, 'R'));
       ASSERT_EQ(::rename(dir.PathOf("new.dta").c_str(),
                          dir.PathOf("users.dta").c_str()),
                 0);
     },
     false},
    // Not told apart from a rewrite that set its times back.
    {"moved away",
     [](const ScratchDir& dir) {
       ASSERT_EQ(::rename(dir.PathOf("users.dta").c_str(),
                          dir.PathOf("users.old").c_str()),
                 0);
     },
     true},
    {"removed",
     [](const ScratchDir& dir) {
       ASSERT_EQ(::unlink(dir.PathOf("users.dta").c_str()), 0);
     },
     false},
};

constexpr const char* kChanged =
    "reading users.dta, which changed while the run read it";

// A change of an open record file ends the run when its report is next
// written out, or at the latest when the record file is closed; nothing
// written after the last steady write-out reaches the report, and the
// change is told once.
TEST(InputWatchTest, ChangeEndsTheRunOnceAndReachesNoOutput) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.WriteFile("users.dta", std::string(3 * kLength, 'U'));
    dir.WriteFile("letters.txt", "old\r\n\x1a-- end");
    BackDate(dir.PathOf("users.dta"));
    FileTable files;
    ReportWriter& report = files.OpenForWriting("a.rpt");
    RecordFile& users = files.OpenRecord("users.dta", kLength);
    ReportWriter& letters = files.OpenForAppending("letters.txt");
    std::string image(kLength, '\0');
    users.Read(1, image);
    report.Line("steady");
    files.WriteOutAll();
    report.Write("half a ");
    letters.Line("a letter");
    c.make(dir);
    users.Read(3, image);
    report.Line("line");
    if (!c.seen) {
      files.CloseAll();
      EXPECT_EQ(dir.ReadFile("a.rpt"), "steady\r\nhalf a line\r\n");
      EXPECT_EQ(dir.ReadFile("letters.txt"), "old\r\na letter\r\n");
      continue;
    }
    try {
      files.WriteOutAll();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message, "Path/File access error");
      EXPECT_EQ(failure.place, kChanged);
    }
    // The other outputs close without a second message.
    EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "(no failure)");
    EXPECT_EQ(dir.ReadFile("a.rpt"), "steady\r\n");
    EXPECT_EQ(dir.ReadFile("letters.txt"), "old\r\n\x1a-- end");
  }
}

// With nothing left to write after the change, the closing still ends the
// run: a record file closed first, or an output closed before it.
TEST(InputWatchTest, ChangeAfterTheLastWriteOutEndsTheRunAtClosing) {
  for (bool report_first : {false, true}) {
    SCOPED_TRACE(report_first ? "report opened first" : "input opened first");
    ScratchDir dir;
    dir.WriteFile("users.dta", std::string(3 * kLength, 'U'));
    BackDate(dir.PathOf("users.dta"));
    FileTable files;
    if (report_first) files.OpenForWriting("a.rpt");
    RecordFile& users = files.OpenRecord("users.dta", kLength);
    if (!report_first) files.OpenForWriting("a.rpt");
    std::string image(kLength, '\0');
    users.Read(1, image);
    ASSERT_EQ(::truncate(dir.PathOf("users.dta").c_str(), kLength), 0);
    try {
      files.CloseAll();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.place, kChanged);
    }
    EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "(no failure)");
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(dir.ReadFile("a.rpt"), "");
  }
}

// A walk that reaches the end of a file that changed stops there, before
// anything more is written.
TEST(InputWatchTest, ReadAtTheEndSeesTheChange) {
  ScratchDir dir;
  dir.WriteFile("users.dta", std::string(3 * kLength, 'U'));
  BackDate(dir.PathOf("users.dta"));
  FileTable files;
  RecordFile& users = files.OpenRecord("users.dta", kLength);
  std::string image(kLength, '\0');
  users.Read(1, image);
  ASSERT_EQ(::truncate(dir.PathOf("users.dta").c_str(), 2 * kLength), 0);
  users.Read(3, image);  // from the block read before the cut
  try {
    users.Read(4, image);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.place, kChanged);
  }
  EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "(no failure)");
}

}  // namespace
}  // namespace bbs

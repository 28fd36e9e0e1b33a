#include "dupreview/review_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "common/failure.h"
#include "testing/failure_of.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

TEST(ReviewLockTest, OneHolderAtATime) {
  ScratchDir dir;
  {
    ReviewLock held;
    struct stat st;
    ASSERT_EQ(::stat(kReviewLockName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // Another holder (a lock of its own open file, as another process has)
    // is refused at once.
    EXPECT_EQ(FailureOf([] { ReviewLock second; }), msg::kPermissionDenied);
  }
  // Released with its holder; the file stays for the next run.
  EXPECT_EQ(FailureOf([] { ReviewLock again; }), "(no failure)");
  EXPECT_TRUE(dir.Exists(kReviewLockName));
}

// Why the lock cannot be taken, in words: another run that holds it is
// named, where a bare "Permission denied" would send the operator to the
// file's mode; a lock file the run may not open reads as any opening
// refused for want of rights does, with no word of another run.
TEST(ReviewLockTest, SaysWhyItCannotBeTaken) {
  struct Case {
    const char* what;
    bool held;            // by another holder
    FaultyOs::Call call;  // a call that fails, with `err`
    int err;
    std::string expected;
  };
  const Case cases[] = {
      {"held by another run", true, FaultyOs::kCallKinds, 0,
       "Permission denied in opening dupreview.lock, which another run of "
       "dupreview holds"},
      {"no right to open it", false, FaultyOs::kOpen, EACCES,
       "Path/File access error in opening dupreview.lock"},
      {"no right to create it", false, FaultyOs::kOpen, EPERM,
       "Path/File access error in opening dupreview.lock"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::optional<ReviewLock> other;
    if (c.held) other.emplace();
    std::string place;
    {
      FaultyOs faulty;
      if (c.call != FaultyOs::kCallKinds) faulty.FailNth(c.call, 1, c.err);
      place = FailurePlace([] { ReviewLock lock; });
    }
    EXPECT_EQ(place, c.expected) << c.what;
  }
}

TEST(ReviewLockTest, OnlyARegularFileLocks) {
  struct Case {
    const char* what;
    void (*plant)();
    std::string_view message;
  };
  const Case cases[] = {
      {"a link", [] { ASSERT_EQ(::symlink("target", kReviewLockName), 0); },
       msg::kPathNotFound},
      // A pipe must not hold the run up at its opening.
      {"a pipe", [] { ASSERT_EQ(::mkfifo(kReviewLockName, 0600), 0); },
       msg::kDeviceUnavailable},
      {"a directory", [] { ASSERT_EQ(::mkdir(kReviewLockName, 0700), 0); },
       msg::kAccessError},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.plant();
    EXPECT_EQ(FailureOf([] { ReviewLock lock; }), c.message) << c.what;
    EXPECT_FALSE(dir.Exists("target")) << c.what;
  }
}

TEST(ReviewLockTest, LocksTheDirectoryGiven) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("board", 0700), 0);
  ReviewLock there("board");
  EXPECT_TRUE(dir.Exists("board/dupreview.lock"));
  EXPECT_EQ(FailureOf([] { ReviewLock here; }), "(no failure)");
  EXPECT_EQ(FailureOf([] { ReviewLock again("board"); }),
            msg::kPermissionDenied);
}

TEST(ReviewLockTest, RemovesWhatKilledRunsLeft) {
  ScratchDir dir;
  const std::set<std::string> kept = {"dupreview.csv",
                                      ".dupreview.csv.x.1.tmp",
                                      ".dupreview.csv.1.tmp",
                                      ".other.txt.12.1.tmp",
                                      "dupreview.csv.12.1.tmp",
                                      ".dupreview.12.1.tmpx",
                                      ".dupreview.csv.12.1.tmp.keep"};
  for (const std::string& name : kept) dir.WriteFile(name, "x");
  dir.WriteFile(".dupreview.csv.4242.1.tmp", "left by a killed run");
  dir.WriteFile(".dupreview.dec.77.12.tmp", "left by a killed run");
  {
    ReviewLock lock;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.insert(entry.path().filename().string());
    }
    names.erase(kReviewLockName);
    EXPECT_EQ(names, kept);
    // Taken by another run: nothing is removed.
    dir.WriteFile(".dupreview.csv.4242.1.tmp", "being written");
    EXPECT_EQ(FailureOf([] { ReviewLock second; }), msg::kPermissionDenied);
    EXPECT_TRUE(dir.Exists(".dupreview.csv.4242.1.tmp"));
  }
}

}  // namespace
}  // namespace bbs

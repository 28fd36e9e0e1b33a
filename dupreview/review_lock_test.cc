#include "dupreview/review_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/failure.h"
#include "testing/failure_of.h"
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

#include "dupreview/review_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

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

}  // namespace
}  // namespace bbs

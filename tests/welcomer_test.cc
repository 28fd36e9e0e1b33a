// End-to-end tests of welcomer that the data-driven cases cannot express:
// the modes of the password list and the letter file, which hold passwords
// in the clear (secret_files_test.cc: what else keeps them), and a text
// line too long for the memory of the run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

const char* const kOutputs[] = {"password.dat", "usrltr.txt"};

// A board for welcomer where a file created with the usual mode would come
// out readable by everyone: no umask narrows it.
class OpenBoard : public Board {
 public:
  OpenBoard() : Board("welcomer", Size::kSmall) {
    options.in_child = [] {
      ::umask(0);
      return true;
    };
  }
};

mode_t ModeOf(const ScratchDir& dir, const char* name) {
  struct stat st {};
  EXPECT_EQ(::stat(dir.PathOf(name).c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

TEST(WelcomerModeTest, NewOutputsAreForTheOwnerAlone) {
  OpenBoard board;
  board.RemoveOutputs();
  RunResult result = board.Run();
  ASSERT_EQ(result.status, 0) << result.out;
  for (const char* name : kOutputs) {
    EXPECT_EQ(ModeOf(board.dir(), name), 0600u) << name;
    EXPECT_NE(board.dir().ReadFile(name), "") << name;
  }
}

TEST(WelcomerModeTest, ExistingOutputsAreNarrowedToTheOwner) {
  OpenBoard board;
  for (const char* name : kOutputs) {
    ::chmod(board.dir().PathOf(name).c_str(), 0644);
  }
  RunResult result = board.Run();
  ASSERT_EQ(result.status, 0) << result.out;
  for (const char* name : kOutputs) {
    EXPECT_EQ(ModeOf(board.dir(), name), 0600u) << name;
    EXPECT_TRUE(board.dir().ReadFile(name).starts_with(kOldReport)) << name;
    EXPECT_GT(board.dir().ReadFile(name).size(), kOldReport.size()) << name;
  }
}

// A line longer than the memory the run may take: the reader gives up with
// the message for it, and the run ends as any stop on error does.
TEST(WelcomerMemoryTest, ImmenselyLongLineIsOutOfStringSpace) {
#ifdef BBS_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer runtime needs more address space than this";
#endif
  Board board("welcomer", Size::kSmall);
  const std::string line(64 << 20, 'x');
  board.dir().WriteFile("letter.txt", line + "\r\n");
  board.options.in_child = [] {
    rlimit limit{48 << 20, 48 << 20};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.out,
            "\r\nOut of string space in welcomer reading letter.txt\r\n");
  EXPECT_EQ(result.status, 1);
  // The letter that was begun is not left half-written.
  EXPECT_EQ(board.dir().ReadFile("usrltr.txt"), kOldReport);
  EXPECT_TRUE(board.dir().ReadFile("password.dat").starts_with(kOldReport));
  EXPECT_EQ(board.dir().ReadFile("letter.txt").size(), line.size() + 2);
}

}  // namespace
}  // namespace bbs::e2e

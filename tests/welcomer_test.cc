// End-to-end tests of welcomer that the data-driven cases cannot express:
// the modes of the password list and the letter file, which hold passwords
// in the clear (secret_files_test.cc: what else keeps them), and a text
// line too long for the memory of the run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

const char* const kOutputs[] = {"password.dat", "usrltr.txt"};

// A board with one registration, drive C: in the scratch directory.
RunOptions OneRegistration(const ScratchDir& dir) {
  ::mkdir(dir.PathOf("zara6").c_str(), 0755);
  dir.WriteFile("zara6/bbssup.txt",
                NewUserRecords("lead_a,user_id\n1,JOHN SMITH\n"));
  dir.WriteFile("board.inf", "Board\r\nLine 2\r\nLine 3\r\nSysop\r\n");
  dir.WriteFile("letter.txt", "Welcome.\r\n");
  dir.WriteFile("letter2.txt", "Bye.\r\n");
  RunOptions options;
  options.env.push_back("DOS_DRIVE_C=" + dir.path());
  // With no umask to narrow it, a file created with the usual mode would
  // come out readable by everyone.
  options.in_child = [] {
    ::umask(0);
    return true;
  };
  return options;
}

mode_t ModeOf(const ScratchDir& dir, const char* name) {
  struct stat st {};
  EXPECT_EQ(::stat(dir.PathOf(name).c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

TEST(WelcomerModeTest, NewOutputsAreForTheOwnerAlone) {
  ScratchDir dir;
  RunResult result = RunProgram("welcomer", dir.path(), OneRegistration(dir));
  ASSERT_EQ(result.status, 0) << result.out;
  for (const char* name : kOutputs) {
    EXPECT_EQ(ModeOf(dir, name), 0600u) << name;
    EXPECT_NE(dir.ReadFile(name), "") << name;
  }
}

TEST(WelcomerModeTest, ExistingOutputsAreNarrowedToTheOwner) {
  ScratchDir dir;
  RunOptions options = OneRegistration(dir);
  for (const char* name : kOutputs) {
    dir.WriteFile(name, "earlier run\r\n");
    ::chmod(dir.PathOf(name).c_str(), 0644);
  }
  RunResult result = RunProgram("welcomer", dir.path(), options);
  ASSERT_EQ(result.status, 0) << result.out;
  for (const char* name : kOutputs) {
    EXPECT_EQ(ModeOf(dir, name), 0600u) << name;
    EXPECT_TRUE(dir.ReadFile(name).starts_with("earlier run\r\n")) << name;
    EXPECT_GT(dir.ReadFile(name).size(), 13u) << name;
  }
}

// A line longer than the memory the run may take: the reader gives up with
// the message for it, and the run ends as any stop on error does.
TEST(WelcomerMemoryTest, ImmenselyLongLineIsOutOfStringSpace) {
#ifdef BBS_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer runtime needs more address space than this";
#endif
  ScratchDir dir;
  RunOptions options = OneRegistration(dir);
  const std::string line(64 << 20, 'x');
  dir.WriteFile("letter.txt", line + "\r\n");
  options.in_child = [] {
    rlimit limit{48 << 20, 48 << 20};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
  };
  RunResult result = RunProgram("welcomer", dir.path(), options);
  EXPECT_EQ(result.out,
            "\r\nOut of string space in welcomer reading letter.txt\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      dir.ReadFile("usrltr.txt").ends_with("Welcome to Board\r\n \r\n"));
  EXPECT_EQ(dir.ReadFile("letter.txt").size(), line.size() + 2);
}

}  // namespace
}  // namespace bbs::e2e

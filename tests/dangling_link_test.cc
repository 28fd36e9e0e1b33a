// A symbolic link among a run's files whose target does not exist (a
// report folder moved away, a disk not mounted) is refused: the run stops
// at its opening with "File not found" before anything is written, and
// creates no file at the link's target, where nobody would look for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

TEST(DanglingLinkTest, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* program;
    const char* link;  // the file of the run that is the dangling link
  } cases[] = {
      {"signups", "newusr.rpt"},    // a report being replaced
      {"replies", "replies.rpt"},   // a report appended to
      {"dupfinder", "userid.dta"},  // a record file it reads
      {"crosscheck", "cuposdup.rpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ", " + c.link);
    ScratchDir dir;
    fs::create_directory(dir.PathOf("gone"));
    fs::create_symlink("gone/target", dir.PathOf(c.link));
    RunResult result = RunProgram(c.program, dir.path(), {});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("File not found"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(c.link), std::string::npos) << result.out;
    EXPECT_TRUE(fs::is_empty(dir.PathOf("gone"))) << "a file at the target";
    EXPECT_TRUE(fs::is_symlink(dir.PathOf(c.link)));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(fs::file_size(entry.path()), 0u)
            << entry.path() << " written";
      }
    }
  }
}

}  // namespace
}  // namespace bbs::e2e

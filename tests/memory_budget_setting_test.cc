// BBS_MEMORY_BUDGET as dupfinder and crosscheck read it: the usual ways of
// writing a number of bytes run; anything else is refused before the run,
// with one line on standard error and exit status 2, and no file touched.
#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_dir.h"
#include "tests/board_records.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

TEST(MemoryBudgetSettingTest, RunsOrIsRefusedBeforeTheRun) {
  struct Case {
    const char* value;
    bool refused;
  };
  const Case cases[] = {
      {"64MB", false}, {"64MiB", false}, {"16k", false}, {"", false},
      {"12abc", true}, {"64 M", true},   {"-1", true},   {"1.5G", true},
  };
  for (const char* program : {"dupfinder", "crosscheck"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " with '" + c.value + "'");
      ScratchDir dir;
      dir.WriteFile("bbssup.txt", Registrations(3));
      dir.WriteFile("userid.dup", Users(3, "NEW"));
      dir.WriteFile("userid.dta", Users(5, "NEW"));
      RunOptions options;
      options.env = {std::string("BBS_MEMORY_BUDGET=") + c.value};
      RunResult result = RunProgram(program, dir.path(), options);
      const char* report =
          std::string(program) == "dupfinder" ? "possdup.rpt" : "cuposdup.rpt";
      if (!c.refused) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(dir.Exists(report));
        continue;
      }
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string(program) + ": BBS_MEMORY_BUDGET='" +
                                c.value +
                                "' is not a number of bytes (such as 4096, "
                                "64K, 64KB, 256MiB or 2G)\n");
      EXPECT_FALSE(dir.Exists(report));
    }
  }
}

}  // namespace
}  // namespace bbs::e2e

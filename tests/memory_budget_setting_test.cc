// BBS_MEMORY_BUDGET as dupfinder, crosscheck and dupreview read it: the usual
// ways of writing a number of bytes run; anything else is refused before the
// run, with one line on standard error and exit status 2, and no file touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  struct Program {
    const char* name;
    std::vector<std::string> arguments;
    const char* report;  // the file a run writes
  };
  const Program programs[] = {
      {"dupfinder", {}, "possdup.rpt"},
      {"crosscheck", {}, "cuposdup.rpt"},
      {"dupreview", {}, "dupreview.txt"},
      {"dupreview", {"--within"}, "dupreview.txt"},
      {"dupreview", {"explain", "1", "2"}, nullptr},
      {"dupreview", {"decide", "1", "2", "same"}, "dupreview.dec"},
  };
  for (const Program& program : programs) {
    for (const Case& c : cases) {
      std::string shown = program.name;
      for (const std::string& argument : program.arguments) {
        shown += " " + argument;
      }
      SCOPED_TRACE(shown + " with '" + c.value + "'");
      ScratchDir dir;
      dir.WriteFile("bbssup.txt", Registrations(3));
      dir.WriteFile("userid.dup", Users(3, "NEW"));
      dir.WriteFile("userid.dta", Users(5, "NEW"));
      RunOptions options;
      options.env = {std::string("BBS_MEMORY_BUDGET=") + c.value};
      options.args = program.arguments;
      RunResult result = RunProgram(program.name, dir.path(), options);
      if (!c.refused) {
        EXPECT_EQ(result.status, 0) << result.err;
        if (program.report != nullptr) {
          EXPECT_TRUE(dir.Exists(program.report));
        } else {
          EXPECT_NE(result.out, "");
        }
        continue;
      }
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string(program.name) +
                                ": BBS_MEMORY_BUDGET='" + c.value +
                                "' is not a number of bytes (such as 4096, "
                                "64K, 64KB, 256MiB or 2G)\n");
      if (program.report != nullptr) {
        EXPECT_FALSE(dir.Exists(program.report));
      }
    }
  }
}

}  // namespace
}  // namespace bbs::e2e

// dupreview keeps to BBS_MEMORY_BUDGET whatever --threads asks: each thread
// costs memory of its own, so a small budget runs fewer threads, and the
// outputs are the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// The sanitizers' runtime keeps shadow memory and freed blocks of its own,
// many times what the program holds: there the runs are checked, and not
// their peaks.
#ifdef BBS_SANITIZED_BUILD
constexpr bool kPeaksMeasured = false;
#else
constexpr bool kPeaksMeasured = true;
#endif

// Two registrations against three users, one of them registering again.
void WriteTinyBoard(const ScratchDir& dir) {
  dir.WriteFile("bbssup.txt",
                NewUserRecords("lead_a,user_id,street_address,phone,birthday\n"
                               "1,JON SMITH,12 Oak Street,(217) 555-0142,"
                               "04/12/61\n"
                               "2,PAT NOBODY,1 Nowhere Ln,999-555-7777,"
                               "07/07/77\n"));
  dir.WriteFile(
      "userid.dta",
      UserIdRecords("user_id,birthday,street_address,phone,phone4\n"
                    "JOHN SMITH,04/12/61,12 OAK ST,2175550142,0142\n"
                    "SUE TAB,01/02/33,77 Pine,4445556666,6666\n"
                    "MARK TWAIN,11/30/35,1 River Rd,5556667777,7777\n"));
}

// The peak resident set counts the program's own pages and the board's
// mapped files besides its private memory: on this board they are far
// less than the 8 MiB of slack.
TEST(DupreviewMemoryTest, ManyThreadsKeepToASmallBudget) {
  ScratchDir dir;
  WriteTinyBoard(dir);
  const long budget_kib = 16 * 1024;
  std::string first_csv, first_txt;
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"--threads", "1"},
                                        {"--threads", "256"},
                                        {"--within", "--threads", "256"},
                                        {"--all", "--threads", "256"}}) {
    RunOptions options;
    options.env = {"BBS_MEMORY_BUDGET=16M"};
    options.args = args;
    RunResult run = RunProgram("dupreview", dir.path(), options);
    std::string shown = args.empty() ? "default" : args.back();
    ASSERT_EQ(run.status, 0) << shown << run.out << run.err;
    if (kPeaksMeasured) {
      EXPECT_LE(run.peak_kib, budget_kib + 8 * 1024) << args.size() << shown;
    }
    if (args.size() == 2) {
      if (first_csv.empty()) {
        first_csv = dir.ReadFile("dupreview.csv");
        first_txt = dir.ReadFile("dupreview.txt");
      } else {
        EXPECT_TRUE(dir.ReadFile("dupreview.csv") == first_csv) << shown;
        EXPECT_TRUE(dir.ReadFile("dupreview.txt") == first_txt) << shown;
      }
    }
  }
}

// A dupreview.dec of 40,000 verdicts (on pairs this board does not have)
// is held in a few dozen bytes a verdict, not in whole lines.
TEST(DupreviewMemoryTest, ManyVerdictsKeepToASmallBudget) {
  ScratchDir dir;
  WriteTinyBoard(dir);
  std::string verdicts =
      "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,"
      "levels,verdict,date\n";
  for (int n = 1; n <= 200; ++n) {
    for (int m = 1; m <= 200; ++m) {
      verdicts += "default," + std::to_string(n) + "," + std::to_string(m) +
                  ",JON SMITH,JOHN SMITH,9f3a1c0d5e6b7a81,name=close;"
                  "birthday=exact;street=blank;phone=last7;line2=blank;"
                  "line4=blank,same,2026-12-24\n";
    }
  }
  dir.WriteFile("dupreview.dec", verdicts);
  RunOptions options;
  options.env = {"BBS_MEMORY_BUDGET=16M"};
  RunResult run = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  if (kPeaksMeasured) {
    EXPECT_LE(run.peak_kib, (16 + 8) * 1024);
  }
  // Only the verdict on records 1 and 1 names this board's records there
  // (JON SMITH and JOHN SMITH), on other fields: it is back in the review.
  // The others name records that are not tonight's, and are not counted.
  const std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("0 left out, 1 changed"), std::string::npos) << text;
}

TEST(DupreviewMemoryTest, MoreThreadsThanTheMostAreRefused) {
  ScratchDir dir;
  WriteTinyBoard(dir);
  for (std::string threads : {"257", "4096"}) {
    RunOptions options;
    options.args = {"--threads", threads};
    RunResult run = RunProgram("dupreview", dir.path(), options);
    EXPECT_EQ(run.status, 2) << threads << run.out << run.err;
    EXPECT_NE(run.err.find("bad value '" + threads +
                           "' for --threads: a number of threads from 1 to "
                           "256"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(dir.Exists("dupreview.txt"));
  }
}

}  // namespace
}  // namespace bbs::e2e

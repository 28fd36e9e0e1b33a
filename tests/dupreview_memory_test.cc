// dupreview keeps to BBS_MEMORY_BUDGET whatever --threads asks: each thread
// costs memory of its own, so a small budget runs fewer threads, and the
// outputs are the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/fnv1a.h"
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

// decide reads a dupreview.dec of 100,000 verdicts as a review does and
// writes it again a line at a time: its peak stays within a small budget,
// and the file keeps every verdict with the new one in its place. In key
// order as decide writes it, or out of order as a hand may leave it.
TEST(DupreviewMemoryTest, DecideOnManyVerdictsKeepsToASmallBudget) {
  for (bool in_order : {true, false}) {
    SCOPED_TRACE(in_order ? "in key order" : "out of key order");
    ScratchDir dir;
    WriteTinyBoard(dir);
    {
      // Made in one block, which is given back whole when freed.
      std::string verdicts;
      verdicts.reserve(100000 * 160);
      verdicts +=
          "pairing,new_record,old_record,new_user_id,old_user_id,"
          "fingerprint,levels,verdict,date\n";
      for (int k = 0; k < 100000; ++k) {
        const int at = in_order ? k : (k * 7919) % 100000;
        verdicts += "default," + std::to_string(at / 1000 + 2) + "," +
                    std::to_string(at % 1000 + 1) +
                    ",JON SMITH,JOHN SMITH,9f3a1c0d5e6b7a81,name=close;"
                    "birthday=exact;street=blank;phone=last7;line2=blank;"
                    "line4=blank,same,2026-12-24\n";
      }
      dir.WriteFile("dupreview.dec", verdicts);
    }  // not held while decide runs: its peak would count it
    RunOptions options;
    options.env = {"BBS_MEMORY_BUDGET=16M"};
    options.args = {"decide", "1", "1", "different"};
    RunResult run = RunProgram("dupreview", dir.path(), options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "Decided default 1 1 (JON SMITH / JOHN SMITH): "
              "different.\n");
    if (kPeaksMeasured) {
      EXPECT_LE(run.peak_kib, (16 + 8) * 1024);
    }
    const std::string book = dir.ReadFile("dupreview.dec");
    EXPECT_EQ(std::count(book.begin(), book.end(), '\n'), 100002);
    EXPECT_EQ(book.find("\ndefault,1,1,JON SMITH,JOHN SMITH,"),
              book.find('\n'));
    EXPECT_NE(book.find("\ndefault,101,1000,"), std::string::npos);
  }
}

// `users` users, every 40th registered twice (a typo in the name), with
// birthdays, streets and phones that give each user a few dozen
// candidates.
void WriteUsers(const ScratchDir& dir, int users) {
  std::string sheet = "user_id,birthday,street_address,phone,phone4\n";
  for (int i = 1; i <= users; ++i) {
    const bool again = i % 40 == 0;
    const int person = again ? i - 1 : i;
    const std::string phone4 = std::to_string(1000 + person % 9000);
    sheet += "USER " + std::to_string(person) + (again ? "X" : "") + ",0" +
             std::to_string(1 + person % 9) + "/" +
             std::to_string(10 + person % 18) + "/" +
             std::to_string(40 + person % 50) + "," +
             std::to_string(person % 700) + " Main St,217555" + phone4 + "," +
             phone4 + "\n";
  }
  dir.WriteFile("userid.dta", UserIdRecords(sheet));
}

const char* const kOutputs[] = {"dupreview.txt", "dupreview.csv",
                                "dupreview.html", "dupreview.model"};

// A run pairs the users among themselves within a small budget, and the
// outputs are those of the default budget; below what its candidate index
// needs, the run is refused before any output is replaced, saying what
// budget it needs.
TEST(DupreviewMemoryTest, WithinKeepsToTheBudgetOrIsRefused) {
  ScratchDir dir;
  WriteUsers(dir, 8000);
  struct Case {
    const char* budget;
    std::vector<std::string> args;
    bool refused;
  };
  const Case cases[] = {
      {"16M", {"--within", "--threshold", "0.999999"}, false},
      {"16M", {"--within", "--all", "--threshold", "0.999999"}, false},
      {"256K", {"--within"}, true},
      {"256K", {"explain", "--within", "2", "1"}, true},
  };
  for (const Case& c : cases) {
    std::string shown = c.budget;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE(shown);
    RunOptions roomy;
    roomy.args = c.args;
    RunResult first = RunProgram("dupreview", dir.path(), roomy);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // Held as fingerprints: the peak of a run started from this process
    // counts the pages this process held when it started it.
    std::vector<uint64_t> before;
    for (const char* name : kOutputs) {
      before.push_back(Fnv1a64(dir.ReadFile(name)));
    }

    RunOptions small = roomy;
    small.env = {std::string("BBS_MEMORY_BUDGET=") + c.budget};
    RunResult run = RunProgram("dupreview", dir.path(), small);
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.out.find("Out of memory in dupreview indexing userid.dta "
                             "(8000 records): its candidate keys need a "
                             "BBS_MEMORY_BUDGET of about "),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.out, first.out);
      if (kPeaksMeasured) {
        EXPECT_LE(run.peak_kib, (16 + 8) * 1024);
      }
    }
    // Refused, nothing is replaced; run, the same bytes are written (but
    // for the page's key of the run).
    for (size_t i = 0; i < before.size(); ++i) {
      if (!c.refused && std::string(kOutputs[i]) == "dupreview.html") continue;
      EXPECT_EQ(Fnv1a64(dir.ReadFile(kOutputs[i])), before[i]) << kOutputs[i];
    }
  }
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

// The record tool bbsrec, run as the operator runs it: every fixture and the
// sample board go through build, dump and build again to the same bytes;
// a malformed sheet says where and writes nothing; no file it reads is
// written and no file is replaced unless asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "bbsrec/record_csv.h"
#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

namespace fs = std::filesystem;

RunResult Bbsrec(const ScratchDir& dir, std::vector<std::string> args,
                 int stdout_fd = -1, std::function<bool()> in_child = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.stdout_fd = stdout_fd;
  options.in_child = std::move(in_child);
  return RunProgram("bbsrec", dir.path(), options);
}

// Searches both trees to any depth and sorts the result, so that failures come in the same order
// on each run.
std::vector<fs::path> AllSheets() {
  std::vector<fs::path> sheets;
  for (const char* root : {"tests/cases", "examples/board"}) {
    for (const auto& entry :
         fs::recursive_directory_iterator(SourcePath(root))) {
      if (entry.path().extension() == ".csv") sheets.push_back(entry.path());
    }
  }
  std::sort(sheets.begin(), sheets.end());
  return sheets;
}

TEST(BbsrecTest, EveryFixtureAndTheSampleBoardRoundTrip) {
  std::vector<fs::path> sheets = AllSheets();
  ASSERT_FALSE(sheets.empty());
  for (const fs::path& sheet : sheets) {
    ScratchDir dir;
    // The sheet's name without ".csv" names the record file and its kind.
    std::string name = sheet.stem().string();
    // The stem drops only the last extension: userid.dta.csv builds userid.dta, and the tool takes
    // the kind from that name.
    RunResult built = Bbsrec(dir, {"build", sheet.string(), name});
    ASSERT_EQ(built.status, 0) << sheet << ": " << built.err;
    std::string bytes = dir.ReadFile(name);
    // The expected bytes come from calling the library directly, so the program must agree with
    // it. KindOfFileName is dereferenced unchecked: each sheet in these trees must have a name
    // that gives a kind.
    ASSERT_EQ(bytes, BuildFromCsv(ReadWholeFile(sheet), *KindOfFileName(name)))
        << sheet;
    RunResult dumped = Bbsrec(dir, {"dump", name});
    ASSERT_EQ(dumped.status, 0) << sheet << ": " << dumped.err;
    dir.WriteFile("again.csv", dumped.out);
    // The name "again" tells no kind, so the option has to supply it.
    RunResult rebuilt = Bbsrec(
        dir, {"build", "--kind", std::string(KindName(*KindOfFileName(name))),
              "again.csv", "again"});
    ASSERT_EQ(rebuilt.status, 0) << sheet << ": " << rebuilt.err;
    // Equal bytes after the second build show that the dump lost nothing, including whatever a
    // sheet can only express through an escape or a length.
    EXPECT_EQ(dir.ReadFile("again"), bytes) << sheet;
  }
}

TEST(BbsrecTest, DumpCountsAndMarks) {
  ScratchDir dir;
  // Three records, the last cut to 600 bytes, make 1018 + 1018 + 600 = 2636 bytes. The mixed-case
  // file name must still be recognized as a new-user file.
  dir.WriteFile(
      "BbsSup.TXT",
      NewUserRecords("lead_a,user_id,length\n1,A,\n00,B,\n2,C,600\n"));
  RunResult result = Bbsrec(dir, {"dump", "BbsSup.TXT"});
  EXPECT_EQ(result.status, 0);
  // The record marked as end of data does not stop the dump: the partial one behind it is still
  // listed and counted.
  EXPECT_NE(result.out.find("\n2,1018,end-of-data,\"00\""), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\n3,600,partial,\"2\""), std::string::npos)
      << result.out;
  // The summary goes to standard error, which keeps it out of the sheet on standard output.
  EXPECT_EQ(result.err,
            "bbsrec: BbsSup.TXT: 3 new-user records of 1018 bytes, the last "
            "one partial (600 bytes); the first end-of-data record is number "
            "2\n");
}

TEST(BbsrecTest, MalformedSheetSaysWhereAndWritesNothing) {
  ScratchDir dir;
  dir.WriteFile("users.csv",
                "user_id,phone4\nJOHN SMITH,0142\nMARY JONES,05551234\n");
  RunResult result = Bbsrec(dir, {"build", "users.csv", "userid.dta"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "bbsrec: users.csv: line 3: field phone4 (width 4): 8 bytes do "
            "not fit; userid.dta not written\n");
  EXPECT_FALSE(dir.Exists("userid.dta"));
  EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "users.csv");
}

TEST(BbsrecTest, ReplacesOnlyWhenToldAndNeverTheFileItReads) {
  ScratchDir dir;
  dir.WriteFile("users.csv", "user_id\nJOHN SMITH\n");
  dir.WriteFile("userid.dup", "old bytes");
  // Without --force an existing output stops the build, and the message has to name the option
  // that would allow it.
  RunResult kept = Bbsrec(dir, {"build", "users.csv", "userid.dup"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("--force"), std::string::npos) << kept.err;
  EXPECT_EQ(dir.ReadFile("userid.dup"), "old bytes");

  RunResult forced =
      Bbsrec(dir, {"build", "--force", "users.csv", "userid.dup"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(dir.ReadFile("userid.dup"), UserIdRecords("user_id\nJOHN SMITH\n"));

  // The sheet itself, under another name, is never the output.
  fs::create_hard_link(dir.PathOf("users.csv"), dir.PathOf("userid.dta"));
  // A hard link is the same file under a second name, so comparing paths would not reveal it.
  // --force is given so that the refusal cannot come from the output merely existing.
  RunResult same = Bbsrec(dir, {"build", "--force", "users.csv", "userid.dta"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(dir.ReadFile("users.csv"), "user_id\nJOHN SMITH\n");

  // Nor is the record file being dumped, appended to through standard
  // output.
  std::string before = dir.ReadFile("userid.dup");
  // With O_APPEND each line of the dump would land at the end of the very file being read,
  // changing the records and making it grow.
  int fd = ::open(dir.PathOf("userid.dup").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  RunResult dumped = Bbsrec(dir, {"dump", "userid.dup"}, fd);
  ::close(fd);
  EXPECT_EQ(dumped.status, 1);
  EXPECT_EQ(dir.ReadFile("userid.dup"), before);
}

TEST(BbsrecTest, AWriteThatFailsLeavesNoFileBehind) {
  ScratchDir dir;
  std::string sheet = "user_id\n";
  // Twenty records of 143 bytes each make 2860 bytes, well beyond the limit set below.
  for (int i = 0; i < 20; ++i) sheet += "USER " + std::to_string(i) + "\n";
  dir.WriteFile("users.csv", sheet);
  dir.WriteFile("userid.dup", "old bytes");
  // The disk takes 1000 bytes of the 2860.
  auto small_disk = [] {
    // A write beyond this limit raises SIGXFSZ, which by default ends the process. Status 1 with a
    // message therefore also requires that the tool survives the signal and sees the failed write.
    rlimit limit{1000, 1000};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  // Covers both ways to write: a new file under a free name, and a replacement for one that holds
  // old bytes.
  for (bool force : {false, true}) {
    std::vector<std::string> args = {"build", "users.csv"};
    if (force) args.push_back("--force");
    args.push_back(force ? "userid.dup" : "userid.dta");
    RunResult result = Bbsrec(dir, args, -1, small_disk);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(dir.Exists("userid.dta"));
  EXPECT_EQ(dir.ReadFile("userid.dup"), "old bytes");
  // The whole directory is compared, so a leftover temporary file shows up whatever its name is.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"userid.dup", "users.csv"}));
}

TEST(BbsrecTest, KindFromTheNameOrTheOption) {
  struct Case {
    std::vector<std::string> args;
    // Here 2 stands for a command line that cannot be carried out: no kind to be had, an unknown
    // kind, command or option, or a missing file name. Both spellings, "--kind user-id" and
    // "--kind=new-user", are accepted.
    int status;
  } cases[] = {
      {{"build", "s.csv", "WGSSUP.TXT"}, 0},
      {{"build", "s.csv", "plain.dat"}, 2},
      {{"build", "--kind", "user-id", "s.csv", "plain.dat"}, 0},
      {{"build", "--kind=new-user", "s.csv", "other.dat"}, 0},
      {{"build", "--kind", "spreadsheet", "s.csv", "x.dat"}, 2},
      {{"dump", "records.dat"}, 2},
      {{"dump", "--kind", "user-id", "records.dat"}, 0},
      {{"dump"}, 2},
      {{"convert", "s.csv"}, 2},
      {{"build", "s.csv"}, 2},
      {{"build", "--quiet", "s.csv", "WGSSUP.TXT"}, 2},
  };
  for (const Case& c : cases) {
    // Each case gets a directory of its own, so an output from an earlier one cannot make a build
    // refuse.
    ScratchDir dir;
    dir.WriteFile("s.csv", "user_id\nA\n");
    // 143 blanks are one whole user-ID record, so the dump that names the kind succeeds while the
    // same file without it is refused.
    dir.WriteFile("records.dat", std::string(143, ' '));
    RunResult result = Bbsrec(dir, c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(result.status, c.status) << shown << result.err;
  }
  ScratchDir dir;
  dir.WriteFile("s.csv", "user_id\nA\n");
  // The statuses above do not tell which kind was chosen. Comparing the bytes shows that
  // WGSSUP.TXT was built from new-user records.
  ASSERT_EQ(Bbsrec(dir, {"build", "s.csv", "WGSSUP.TXT"}).status, 0);
  EXPECT_EQ(dir.ReadFile("WGSSUP.TXT"), NewUserRecords("user_id\nA\n"));
}

}  // namespace
}  // namespace bbs::e2e

// End-to-end tests of crosscheck that the data-driven cases cannot express:
// a report that the system refuses (a read-only file, made real for root by
// running the program as `nobody`), a disk that fills in mid-report, and
// the symmetry of a run whose two inputs are the same file of many users.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// `count` users named USER 1, USER 2, ... whose fields repeat with
// different periods, so that many pairs agree on one, two or three fields.
std::string Users(int count) {
  static const char* kStreets[] = {"12 Oak St", "12 OAK", "12 oak",
                                   "12 Elm",    "    ",   "7 Main"};
  std::string source;
  for (int i = 1; i <= count; ++i) {
    source += "record\nuser_id: USER " + std::to_string(i) + "\n";
    if (i % 5 != 0)
      source += "birthday: 0" + std::to_string(i % 4) + "/01/61\n";
    source += "street_address: \"" + std::string(kStreets[i % 6]) + "\"\n";
    if (i % 7 != 0) source += "phone4: 000" + std::to_string(i % 3) + "\n";
  }
  return UserIdRecords(source);
}

TEST(CrosscheckTest, ReadOnlyReportIsRefused) {
  ScratchDir dir;
  std::string users = Users(3);
  dir.WriteFile("userid.dta", users);
  dir.WriteFile("cuposdup.rpt", "old report\r\n");
  ::chmod(dir.PathOf("cuposdup.rpt").c_str(), 0444);
  RunOptions options;
  if (::geteuid() == 0) {
    ::chmod(dir.path().c_str(), 0755);
    options.in_child = BecomeNobody;
  }
  RunResult result = RunProgram("crosscheck", dir.path(), options);
  if (result.status == 124) GTEST_SKIP() << "cannot run as nobody here";
  EXPECT_EQ(result.out,
            "\r\nPath/File access error in crosscheck opening "
            "cuposdup.rpt\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile("cuposdup.rpt"), "old report\r\n");
  EXPECT_EQ(dir.ReadFile("userid.dta"), users);
  // The report is opened first: the stop on error comes before the inputs.
  EXPECT_FALSE(dir.Exists("userid.dup"));
}

TEST(CrosscheckTest, FileSizeLimitIsDiskFull) {
  ScratchDir dir;
  std::string users = Users(30);
  dir.WriteFile("userid.dta", users);
  dir.WriteFile("userid.dup", users);
  RunResult whole = RunProgram("crosscheck", dir.path());
  ASSERT_EQ(whole.status, 0);
  std::string full_report = dir.ReadFile("cuposdup.rpt");
  ASSERT_GT(full_report.size(), 3000u);

  RunOptions options;
  options.in_child = [] {
    rlimit limit{1000, 1000};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  RunResult result = RunProgram("crosscheck", dir.path(), options);
  EXPECT_EQ(result.out, "\r\nDisk full in crosscheck writing cuposdup.rpt\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.ReadFile("cuposdup.rpt"), full_report.substr(0, 1000));
  EXPECT_EQ(dir.ReadFile("userid.dta"), users);
  EXPECT_EQ(dir.ReadFile("userid.dup"), users);
}

// One match group as read back from the report.
struct Group {
  std::string new_user, old_user, match;
  auto operator<=>(const Group&) const = default;
};

std::vector<Group> ParseGroups(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    if (!line.empty()) line.pop_back();
    lines.push_back(line);
  }
  std::vector<Group> groups;
  for (size_t i = 0; i < lines.size();) {
    Group g{lines.at(i), lines.at(i + 1), lines.at(i + 2)};
    size_t size = g.match.starts_with("Match on Left Addr (4) ") ? 6 : 4;
    EXPECT_EQ(lines.at(i + size - 1), " ");
    g.new_user = g.new_user.substr(std::string("New user: ").size());
    g.old_user = g.old_user.substr(std::string("Old user: ").size());
    groups.push_back(g);
    i += size;
  }
  return groups;
}

TEST(CrosscheckTest, SameFileTwiceReportsEveryPairBothWaysAndNoneAlone) {
  ScratchDir dir;
  std::string users = Users(60);
  dir.WriteFile("userid.dta", users);
  dir.WriteFile("userid.dup", users);
  RunResult result = RunProgram("crosscheck", dir.path());
  ASSERT_EQ(result.status, 0);
  std::vector<Group> groups = ParseGroups(dir.ReadFile("cuposdup.rpt"));
  ASSERT_GT(groups.size(), 1000u);

  std::map<std::tuple<std::string, std::string, std::string>, int> seen;
  for (const Group& g : groups) {
    EXPECT_NE(g.new_user, g.old_user);
    ++seen[{g.new_user, g.old_user, g.match}];
  }
  for (const auto& [key, count] : seen) {
    const auto& [new_user, old_user, match] = key;
    EXPECT_EQ(count, 1) << new_user << " / " << old_user << " / " << match;
    // The shared value reads the same from either side.
    EXPECT_EQ((seen.count({old_user, new_user, match})), 1u)
        << new_user << " / " << old_user << " / " << match;
  }
}

}  // namespace
}  // namespace bbs::e2e

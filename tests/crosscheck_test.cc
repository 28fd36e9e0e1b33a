// crosscheck on a file of many users compared with itself: every pair of
// different users is reported both ways round, no user against itself.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// `count` users named USER 1, USER 2, ... whose fields repeat with
// different periods, so that many pairs agree on one, two or three fields.
std::string Users(int count) {
  static const char* kStreets[] = {"12 Oak St", "12 OAK", "12 oak",
                                   "12 Elm",    "    ",   "7 Main"};
  std::string sheet = "user_id,birthday,street_address,phone4\n";
  for (int i = 1; i <= count; ++i) {
    sheet += "USER " + std::to_string(i) + ",";
    if (i % 5 != 0) sheet += "0" + std::to_string(i % 4) + "/01/61";
    sheet += ",\"" + std::string(kStreets[i % 6]) + "\",";
    if (i % 7 != 0) sheet += "000" + std::to_string(i % 3);
    sheet += "\n";
  }
  return UserIdRecords(sheet);
}

// One match group as read back from the report.
struct Group {
  std::string new_user, old_user, match;
  auto operator<=>(const Group&) const = default;
};

// The groups of `report`; at the first line that does not fit, one failure
// naming it, and the groups before it.
std::vector<Group> ParseGroups(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.back() != '\r') {
      ADD_FAILURE() << "line " << lines.size() + 1
                    << " does not end with CR LF: " << line;
      return {};
    }
    line.pop_back();
    lines.push_back(line);
  }
  std::vector<Group> groups;
  for (size_t i = 0; i < lines.size();) {
    if (i + 4 > lines.size()) {
      ADD_FAILURE() << "the report ends inside the group at line " << i + 1;
      return groups;
    }
    Group g{lines[i], lines[i + 1], lines[i + 2]};
    size_t size = g.match.starts_with("Match on Left Addr (4) ") ? 6 : 4;
    if (i + size > lines.size() || lines[i + size - 1] != " ") {
      ADD_FAILURE() << "the group at line " << i + 1 << " does not end with "
                    << "a one-blank line: " << g.new_user;
      return groups;
    }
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
    ASSERT_NE(g.new_user, g.old_user) << g.match;
    ++seen[{g.new_user, g.old_user, g.match}];
  }
  for (const auto& [key, count] : seen) {
    const auto& [new_user, old_user, match] = key;
    ASSERT_EQ(count, 1) << new_user << " / " << old_user << " / " << match;
    // The shared value reads the same from either side.
    ASSERT_EQ((seen.count({old_user, new_user, match})), 1u)
        << new_user << " / " << old_user << " / " << match;
  }
}

}  // namespace
}  // namespace bbs::e2e

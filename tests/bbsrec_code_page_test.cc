// bbsrec and the board's code page, as the operator meets it: a dump shows
// an accented name as its letters, --raw as its byte; a sheet typed in
// UTF-8 builds the board's byte, and a character the board cannot hold
// stops the build, saying where, with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// "JÜRGEN" as the board stores it, in a one-record user-ID file.
std::string Jurgen() {
  std::string record(143, ' ');
  record.replace(0, 6, "J\x9ARGEN");
  return record;
}

RunResult Bbsrec(const ScratchDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  return RunProgram("bbsrec", dir.path(), options);
}

TEST(BbsrecCodePageTest, DumpShowsTheLettersOrWithRawTheBytes) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"dump", "userid.dta"}, "\"J\xC3\x9CRGEN\""},
      {{"dump", "--raw", "userid.dta"}, "\"J\\x9ARGEN\""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.WriteFile("userid.dta", Jurgen());
    RunResult result = Bbsrec(dir, c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
  }
}

TEST(BbsrecCodePageTest, BuildTurnsCharactersIntoTheBoardsBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string sheet;
    int status;
    std::string file;   // what userid.dta holds after, "" for none
    std::string error;  // a part of the message
  } cases[] = {
      {"typed in UTF-8",
       {"build", "u.csv", "userid.dta"},
       "user_id\nJ\xC3\x9CRGEN\n",
       0,
       Jurgen(),
       ""},
      {"raw keeps the sheet's bytes",
       {"build", "--raw", "u.csv", "userid.dta"},
       "user_id\nJ\x9ARGEN\n",
       0,
       Jurgen(),
       ""},
      {"no byte for the euro sign",
       {"build", "u.csv", "userid.dta"},
       "user_id\nJ\xC3\x9CRGEN\nEUR \xE2\x82\xAC\n",
       1,
       "",
       "u.csv: line 3: field user_id (width 29): the character \xE2\x82\xAC "
       "(U+20AC) at character 5 has no byte in code page 437; userid.dta not "
       "written"},
      {"a code page byte is not UTF-8",
       {"build", "u.csv", "userid.dta"},
       "user_id\nJ\x9ARGEN\n",
       1,
       "",
       "--raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.WriteFile("u.csv", c.sheet);
    RunResult result = Bbsrec(dir, c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    if (c.file.empty()) {
      EXPECT_FALSE(dir.Exists("userid.dta"));
    } else {
      EXPECT_EQ(dir.ReadFile("userid.dta"), c.file);
    }
  }
}

}  // namespace
}  // namespace bbs::e2e

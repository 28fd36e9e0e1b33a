#include "testing/same_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

// Ten thousand numbered lines "line N\r\n".
std::string Lines() {
  std::string text;
  for (int i = 1; i <= 10000; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string Message(const std::string& actual, const std::string& expected) {
  return SameBytes("actual", "expected", actual, expected).message();
}

TEST(SameBytesTest, EqualBytesPass) {
  EXPECT_TRUE(SameBytes("a", "b", Lines(), Lines()));
  EXPECT_TRUE(SameBytes("a", "b", "", ""));
}

struct DifferenceCase {
  const char* what;
  std::string actual;
  std::string expected;
  const char* says;   // the start of the failure message
  const char* shows;  // something it shows of the bytes around
};

// However large the inputs, the failure names the first difference and
// shows a few lines about it, escaped, and not much more.
TEST(SameBytesTest, FailureShowsOnlyWhereTheBytesPart) {
  std::string lines = Lines();
  std::string changed = lines;
  size_t at = changed.find("line 5000\r\n") + 5;
  changed[at] = 'X';
  std::string binary(1 << 20, '\0');
  std::string other_binary = binary;
  other_binary[500000] = '\x1a';
  const DifferenceCase kCases[] = {
      {"a changed byte", changed, lines,
       "actual and expected differ at byte 53887 (line 5000, column 6); "
       "108894 and 108894 bytes long",
       "line 4998\\x0d\\n\n    line 4999\\x0d\\n\n    line X000\\x0d\\n"},
      {"a cut report", lines.substr(0, 100), lines,
       "actual and expected differ at byte 100 (line 13, column 2); 100 and "
       "108894 bytes long",
       "line 12\\x0d\\n\n    l (end)\n"},
      {"bytes without lines", other_binary, binary,
       "actual and expected differ at byte 500000 (line 1, column 500001)",
       "\\x00\\x1a\\x00"},
  };
  for (const DifferenceCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string message = Message(c.actual, c.expected);
    EXPECT_TRUE(message.starts_with(c.says)) << message;
    EXPECT_NE(message.find(c.shows), std::string::npos) << message;
    EXPECT_LT(message.size(), 3000u) << message;
  }
}

}  // namespace
}  // namespace bbs

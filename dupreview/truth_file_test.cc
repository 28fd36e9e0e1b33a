/*
 * Feeds small texts to ParseTruth and checks the pairs it returns or, for a refused line, the
 * whole wording of the failure's place. Both tests walk a table of cases, and the failing ones go
 * through PlaceOfFailure, which turns the thrown Failure into a string to compare.
 */
#include "dupreview/truth_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/failure_of.h"

namespace bbs {
namespace {

using Pairs = std::vector<std::pair<long, long>>;

// The place of the failure that reading `text` ends with; "" for none.
std::string PlaceOfFailure(const std::string& text) {
  try {
    ParseTruth(text, "t.csv");
  } catch (const Failure& failure) {
    // EXPECT and not ASSERT, since a function that returns a string cannot hold an ASSERT; on a
    // mismatch the place is still returned.
    EXPECT_EQ(failure.message, msg::kAccessError);
    return failure.place;
  }
  // A text that reads without failure gives an empty place, which differs from the expected
  // wording and so fails its case.
  return "";
}

TEST(TruthFileTest, ReadsThePairsInFileOrder) {
  struct Case {
    const char* name;
    std::string text;
    Pairs pairs;
  };
  const Case cases[] = {
      {"header and pairs",
       "new_record,old_record\n12,40577\n3,1\n",
       {{12, 40577}, {3, 1}}},
      {"no header", "12,40577\n", {{12, 40577}}},
      {"CR LF line ends, empty lines, no last LF",
       "1,2\r\n\r\n\n3,4",
       {{1, 2}, {3, 4}}},
      {"a last line ending in CR alone", "1,2\r", {{1, 2}}},
      {"any first line beginning new_record is the header",
       "new_records,\"x\n5,6\n",
       {{5, 6}}},
      {"leading zeros", "01,002\n", {{1, 2}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTruth(c.text, "t.csv"), c.pairs) << c.name;
  }
}

TEST(TruthFileTest, ALineThatIsNotTwoRecordNumbersFails) {
  struct Case {
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"1,2\nx,3\n", 2},
      {"1\n", 1},
      {"1,2,3\n", 1},
      {"0,1\n", 1},
      {"-1,2\n", 1},
      {"+1,2\n", 1},
      {" 1,2\n", 1},
      {"1,2 \n", 1},
      {"\"1\",2\n", 1},
      {"1,\"2\n", 1},
      {"1,2\r\r\n", 1},
      {"1\r,2\n", 1},
      {"\n\n1;2\n", 3},
      {"1,2\nnew_record,old_record\n", 2},
      {"1,99999999999999999999\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceOfFailure(c.text), "reading t.csv: line " +
                                          std::to_string(c.line) +
                                          ": not new_record,old_record")
        << c.text;
  }
}

}  // namespace
}  // namespace bbs

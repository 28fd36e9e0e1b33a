#include "common/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace bbs {
namespace {

// The cells of each row as they stand, "|" between cells and "/" after
// each row; "!FAULT@LINE.CELL" where the reader stops at a fault.
std::string Rows(std::string_view text) {
  CsvReader reader(text);
  std::vector<CsvCell> cells;
  std::string rows;
  while (reader.Next(&cells)) {
    rows += std::to_string(reader.row_line()) + ":";
    for (size_t i = 0; i < cells.size(); ++i) {
      rows += (i > 0 ? "|" : "") + std::string(cells[i].text);
    }
    rows += "/";
  }
  if (const auto& fault = reader.fault()) {
    rows += "!" + std::to_string(int(fault->fault)) + "@" +
            std::to_string(fault->line) + "." + std::to_string(fault->cell);
  }
  return rows;
}

TEST(CsvReaderTest, RowsAndTheLinesTheyBeginOn) {
  struct Case {
    std::string_view text;
    std::string rows;
  };
  const Case cases[] = {
      {"a,b\nc\n", "1:a|b/2:c/"},
      {"a,b", "1:a|b/"},
      {"a\r\nb\r\n", "1:a/2:b/"},
      {"a\rb\n", "1:a\rb/"},        // a CR alone is part of its cell
      {"a,\n,\n", "1:a|/2:|/"},     // empty cells
      {"a\n\nb\n", "1:a/2:/3:b/"},  // an empty line in the middle is a row
      {"a\n\r\n\n", "1:a/"},        // empty lines at the end are not
      {"", ""},
      {"\"x,\ny\",z\nw\n", "1:\"x,\ny\"|z/3:w/"},  // a quoted line end
      {"\"say \"\"hi\"\"\"\n", "1:\"say \"\"hi\"\"\"/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.text), c.rows) << c.text;
}

TEST(CsvReaderTest, FaultsSayWhereTheyAre) {
  constexpr int kUnclosed = int(CsvFault::kUnclosedQuote);
  constexpr int kAfter = int(CsvFault::kTextAfterQuote);
  constexpr int kBare = int(CsvFault::kQuoteInBareCell);
  struct Case {
    std::string_view text;
    std::string rows;
  };
  const Case cases[] = {
      // An unclosed quote is placed on the line it opens on.
      {"a\nb,\"c\nd\n", "1:a/!" + std::to_string(kUnclosed) + "@2.1"},
      // Text after a quote on the line where the quote closed.
      {"\"a\nb\"c\n", "!" + std::to_string(kAfter) + "@2.0"},
      {"a,b\"c\n", "!" + std::to_string(kBare) + "@1.1"},
      {"\"a\"\r,b\n", "!" + std::to_string(kAfter) + "@1.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.text), c.rows) << c.text;
}

TEST(CsvReaderTest, AQuotedCellStandsForItsValue) {
  EXPECT_EQ(CsvCell{"plain"}.Value(), "plain");
  EXPECT_EQ(CsvCell{"\"a,\"\"b\"\"\nc\""}.Value(), "a,\"b\"\nc");
  EXPECT_EQ(CsvCell{"\"\""}.Value(), "");
  EXPECT_TRUE(CsvCell{"\"\""}.quoted());
  EXPECT_FALSE(CsvCell{""}.quoted());
  // A row's values replace the last row's, however many it had.
  std::vector<std::string> values = {"last", "row's", "values"};
  CsvValues({CsvCell{"\"a\"\"\""}, CsvCell{"b"}}, &values);
  EXPECT_EQ(values, (std::vector<std::string>{"a\"", "b"}));
}

// A line cut from its text: a line end is a byte like any other, and an
// empty line is one empty cell.
TEST(CsvReaderTest, ALineSplitsIntoTheCellsAsTheyStand) {
  std::vector<CsvCell> cells;
  EXPECT_FALSE(SplitCsvLine("a,\"b,c\",\r", &cells));
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1].text, "\"b,c\"");
  EXPECT_EQ(cells[2].text, "\r");
  EXPECT_FALSE(SplitCsvLine("", &cells));
  EXPECT_EQ(cells.size(), 1u);
  EXPECT_FALSE(SplitCsvLine("a\nb", &cells));
  EXPECT_EQ(cells.size(), 1u);

  struct Case {
    std::string_view line;
    CsvFault fault;
    size_t cell;
  };
  const Case cases[] = {
      {"a,\"b", CsvFault::kUnclosedQuote, 1},
      {"\"a\"\"", CsvFault::kUnclosedQuote, 0},
      {"a,b,\"c\"d", CsvFault::kTextAfterQuote, 2},
      {"\"a\"\n", CsvFault::kTextAfterQuote, 0},
      {"a\"", CsvFault::kQuoteInBareCell, 0},
  };
  for (const Case& c : cases) {
    std::optional<CsvFaultAt> fault = SplitCsvLine(c.line, &cells);
    ASSERT_TRUE(fault) << c.line;
    EXPECT_EQ(fault->fault, c.fault) << c.line;
    EXPECT_EQ(fault->cell, c.cell) << c.line;
  }
}

}  // namespace
}  // namespace bbs

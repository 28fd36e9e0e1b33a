#include "dupreview/review_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dupreview/review_test_board.h"

namespace bbs {
namespace {

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(at, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The rows of `pairs` as dupreview.csv would hold them after its header.
std::string Rows(const ReviewBoard& board, int threads,
                 const std::vector<KeptPair>& pairs,
                 const std::vector<int>& groups, uint64_t first_rank) {
  const Scorer scorer = TestBoard::DefaultScorer(board);
  {
    ReplacedFile out("dupreview.csv");
    WriteCsvRows(out, board, scorer, threads, pairs, groups, first_rank,
                 EarlierVerdicts());
    out.Commit();
  }
  return ReadWholeFile("dupreview.csv");
}

TestBoard HostileBoard() {
  return TestBoard(
      "user_id,birthday,phone\n"
      "\"SMITH, \"\"JR\"\"\",04/12/61,2175550142\n"
      "\\x3D1+2,11/30/58,\n",
      "user_id,birthday,phone\n"
      "JOHN SMITH,04/12/61,217-555-0142\n"
      "\\x2DMINUS,11/30/58,\n",
      "user_id\nA\n");
}

TEST(ReviewCsvTest, RowsHoldTheHeadersColumnsWithTheirCellsMadeSafe) {
  TestBoard board = HostileBoard();
  const ReviewBoard& side = board.Board(Pairing::kDefault);
  const std::string rows =
      Rows(side, 1, {{120, 1, 1, false}, {-30, 2, 2, true}}, {7}, 41);
  const std::vector<std::string> lines = Split(rows, '\n');
  ASSERT_EQ(lines.size(), 3u);  // two rows and what follows the last end
  EXPECT_EQ(lines[2], "");
  // Ranked from 41; the user IDs quoted where a comma or a quote would
  // split them; the group of the first pair.
  EXPECT_EQ(lines[0].substr(0, 3), "41,");
  EXPECT_NE(lines[0].find(",1,\"SMITH, \"\"JR\"\"\",1,JOHN SMITH,no,7,"),
            std::string::npos)
      << lines[0];
  // A leading '=' or '-' would be a formula: it gets a "'"; past the end
  // of the groups the group is 0.
  EXPECT_NE(lines[1].find(",2,'=1+2,2,'-MINUS,yes,0,"), std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[1].substr(0, 3), "42,");
  const size_t columns =
      Split(CsvHeader().substr(0, CsvHeader().size() - 1), ',').size();
  EXPECT_EQ(Split(lines[1], ',').size(), columns) << lines[1];
}

// The rows are made a slice at a time on several threads; the file holds
// them in rank order whatever the threads.
TEST(ReviewCsvTest, RowsAreTheSameBytesOnAnyNumberOfThreads) {
  TestBoard board = HostileBoard();
  const ReviewBoard& side = board.Board(Pairing::kDefault);
  std::vector<KeptPair> pairs;
  for (uint32_t i = 0; i < 2600; ++i) {
    pairs.push_back({0, 1 + i % 2, 1 + (i / 2) % 2, i % 3 == 0});
  }
  const std::string one = Rows(side, 1, pairs, {}, 1);
  const std::vector<std::string> lines = Split(one, '\n');
  ASSERT_EQ(lines.size(), pairs.size() + 1);
  for (size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, lines[i].find(',')), std::to_string(i + 1));
  }
  for (int threads : {2, 3, 8}) {
    EXPECT_EQ(Rows(side, threads, pairs, {}, 1), one) << threads;
  }
}

}  // namespace
}  // namespace bbs

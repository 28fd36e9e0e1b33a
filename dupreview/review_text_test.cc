/*
 * Runs the report writer on small boards and hand-filled nights, then checks chosen lines of the
 * text that comes back. Each test builds a TestBoard, sets the facts of a Night, and calls Text,
 * which writes dupreview.txt and reads it whole. Lines cuts that text into lines and From drops
 * those before a heading, so that a test can look at one section by index.
 */
#include "dupreview/review_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dupreview/review_test_board.h"
#include "dupreview/text_cells.h"

namespace bbs {
namespace {

// The text must end in a line feed, since the search for the next line starts one past it. An
// empty line is kept as an empty string: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The facts of one report, with short names for the parts the tests fill. `kept` and `groups` are
// references into `facts` of the same object, so what a test puts there is what WriteReviewText
// reads; a copied Night would still refer to the facts of the first.
struct Night {
  ReviewNight facts;
  std::vector<KeptPair>& kept = facts.scores.kept.pairs;
  ReviewGroups& groups = facts.groups;

  explicit Night(Pairing pairing) {
    // Scores are in tenths: these are -12.0, -4.0, 3.5 and 9.0. The tally is apart from the kept
    // pairs, so a test that keeps no pair still has scores in it.
    for (int32_t score : {-120, -40, 35, 90}) facts.scores.tally.Add(score);
    facts.stamp.date = "2026-12-24";
    facts.board.pairing = pairing;
    facts.board.new_file = std::string(NewSideFile(pairing));
    facts.board.old_file = std::string(OldSideFile(pairing));
  }

  std::string Text(const ReviewBoard& board) const {
    const Scorer scorer = TestBoard::DefaultScorer(board);
    {
      // The inner block destroys `out`, after its Commit, before the file is read back.
      ReplacedFile out("dupreview.txt");
      WriteReviewText(out, facts, board, scorer);
      out.Commit();
    }
    return ReadWholeFile("dupreview.txt");
  }
};

// The lines from the one starting `from` on.
std::vector<std::string> From(const std::vector<std::string>& lines,
                              const std::string& from) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(from)) {
      return std::vector<std::string>(lines.begin() + long(i), lines.end());
    }
  }
  // Nothing found gives an empty vector: a test can check that a section is absent, and `.at(0)`
  // on a missing line throws.
  return {};
}

TEST(ReviewTextTest, PairsStandUnderTheirNewRecordInTheOrderOfTheBest) {
  TestBoard board("user_id,birthday\nREG ONE,04/12/61\nREG TWO,11/30/58\n",
                  "user_id,birthday\nUSER ONE,04/12/61\nUSER TWO,\n"
                  "USER THREE,11/30/58\n",
                  "user_id\nA\n");
  Night night(Pairing::kDefault);
  // Each pair is score, new record, old record and whether its verdict changed, listed best first
  // as WriteReviewText expects.
  night.kept = {{90, 2, 1, false}, {80, 1, 1, true}, {70, 2, 3, false}};
  // One entry for each kept pair, in the same order: 0 is no group and prints nothing, 4 prints
  // "group 4".
  night.groups.of_pair = {0, 0, 4};
  std::vector<std::string> pairs =
      From(Lines(night.Text(board.Board(Pairing::kDefault))), "PAIRS ABOVE");
  std::vector<std::string> heads;
  for (const std::string& line : pairs) {
    if (line.starts_with("New record") || line.starts_with("  with")) {
      heads.push_back(line);
    }
  }
  // New record 2 leads with its 9.0, and its 7.0 pair stands with it, ahead of the 8.0 pair of new
  // record 1. A list in plain score order would split record 2 in two.
  EXPECT_EQ(heads, (std::vector<std::string>{
                       "New record 2  REG TWO  best 9.0",
                       "  with old record 1  USER ONE",
                       "  with old record 3  USER THREE  group 4",
                       "New record 1  REG ONE  best 8.0",
                       "  with old record 1  USER ONE  CHANGED",
                   }));
}

// Long user IDs, values and record lists are cut; no line of the report
// runs past 80 columns.
TEST(ReviewTextTest, EveryLineFitsEightyColumns) {
  // Three bytes spelled as escapes and 26 letters fill a field of 29 bytes.
  const std::string wide = "\\x8E\\x99\\x9A" + std::string(26, 'W');
  TestBoard board(
      "user_id,birthday,street_address\n" + wide + ",04/12/61," + wide + "\n",
      "user_id,birthday,street_address\n" + wide + ",04/12/61," + wide + "\n" +
          wide + ",,\n",
      "user_id\nA\n");
  Night night(Pairing::kWithin);
  // A key's value is at most a field's 29 bytes.
  night.facts.blocking.capped = {
      {KeyKind(0), std::string(29, '\x8E'), 123456789}};
  night.facts.blocking.capped_values = 1;
  night.facts.scores.kept.listed_from = 25;
  night.kept = {{90, 2, 1, true}};
  night.groups.of_pair = {12345};
  ReviewGroup group;
  group.number = 12345;
  // Twenty records of seven digits would run far past 80 columns on one line, so the list has to
  // be cut.
  for (long record = 1000000; record < 1000020; ++record) {
    group.records.push_back(record);
  }
  // Record 1000019 is beyond the five the group's line has room for, yet the contradiction must
  // still name it.
  group.contradictions = {{1000001, 1000019}};
  night.groups.groups = {group};
  const std::vector<std::string> lines =
      Lines(night.Text(board.Board(Pairing::kWithin)));
  for (const std::string& line : lines) {
    // Measured in columns, not bytes: a character outside ASCII takes several bytes of UTF-8 but
    // one column, so size() would count too much.
    EXPECT_LE(TextColumns(line), 80u) << line;
  }
  std::vector<std::string> disagree = From(lines, "GROUPS WHOSE");
  // An ASSERT, because the checks below index up to disagree[3] and must not run on a shorter
  // section.
  ASSERT_GE(disagree.size(), 4u);
  EXPECT_EQ(disagree[2],
            "Group 12345: records 1000000, 1000001, 1000002, 1000003, "
            "1000004, ...");
  EXPECT_EQ(disagree[3],
            "  decided different: 1000001 and 1000019, yet joined through the "
            "group");
}

// A count of one takes the singular, any other the plural.
TEST(ReviewTextTest, CountsOfOneTakeTheSingular) {
  TestBoard board("user_id\nREG ONE\nREG TWO\n", "user_id\nUSER ONE\n",
                  "user_id\nA\n");
  struct Case {
    std::vector<KeptPair> kept;
    long count;  // of the block cap and of the capped value's records
    // How each line must end. The two blanks before "1 record" and "2 records" are part of the
    // check: without them a count of 11 or 12 would pass as well.
    std::string_view above, skipped, capped;
  } cases[] = {
      {{}, 0, "(0 new records)", "more than 0 old records", "0 records"},
      {{{90, 1, 1, false}},
       1,
       "(1 new record)",
       "more than 1 old record",
       "  1 record"},
      {{{90, 1, 1, false}, {80, 2, 1, false}},
       2,
       "(2 new records)",
       "more than 2 old records",
       "  2 records"},
  };
  for (const Case& c : cases) {
    Night night(Pairing::kDefault);
    night.kept = c.kept;
    // The head's count of pairs is a field of its own, not taken from the size of the list, so it
    // is set to match.
    night.facts.scores.kept.above = c.kept.size();
    night.groups.of_pair.assign(c.kept.size(), 0);
    night.facts.blocking.block_cap = c.count;
    night.facts.blocking.capped = {{KeyKind(0), "01/01/70", c.count}};
    night.facts.blocking.capped_values = 1;
    const std::vector<std::string> lines =
        Lines(night.Text(board.Board(Pairing::kDefault)));
    // The third case has two pairs with one old record, and still expects "2 new records": the
    // count is of new records.
    std::string above = From(lines, "  Pairs above it:").at(0);
    EXPECT_TRUE(above.ends_with(c.above)) << above;
    std::string skipped = From(lines, "  Values skipped:").at(0);
    EXPECT_TRUE(skipped.ends_with(c.skipped)) << skipped;
    std::string capped = From(lines, "    birthday").at(0);
    EXPECT_TRUE(capped.ends_with(c.capped)) << capped;
  }
}

TEST(ReviewTextTest, NoPairAboveTheThresholdEndsTheReport) {
  TestBoard board("user_id\nREG ONE\n", "user_id\nUSER ONE\n", "user_id\nA\n");
  Night night(Pairing::kDefault);
  std::vector<std::string> lines =
      Lines(night.Text(board.Board(Pairing::kDefault)));
  ASSERT_FALSE(lines.empty());
  // With no kept pair this sentence is the last line, and no section of groups may follow it.
  EXPECT_EQ(lines.back(), "No pair above the threshold.");
  EXPECT_TRUE(From(lines, "GROUPS").empty());
}

// A model file whose weights had to be lowered says so under its Model
// line; a file kept as it was, or a learned model, says nothing more.
TEST(ReviewTextTest, TheHeadSaysAModelFileWasClamped) {
  TestBoard board("user_id\nREG ONE\n", "user_id\nUSER ONE\n", "user_id\nA\n");
  // The third case has the same count of 3 as the first but a learned model, so a report that
  // looked at the count alone would fail.
  struct Case {
    ModelSource source;
    int clamped;
    bool said;
  } cases[] = {{ModelSource::kFile, 3, true},
               {ModelSource::kFile, 0, false},
               {ModelSource::kLearned, 3, false}};
  for (const Case& c : cases) {
    Night night(Pairing::kDefault);
    night.facts.model.source = c.source;
    night.facts.model.clamped = c.clamped;
    std::vector<std::string> lines =
        From(Lines(night.Text(board.Board(Pairing::kDefault))), "  Model:");
    // The sentence is looked for on the line right after the Model line, so that line must exist.
    ASSERT_GE(lines.size(), 2u);
    bool said = lines[1].find(
                    "3 weights of the file lowered to keep each "
                    "field's levels in order") != std::string::npos;
    EXPECT_EQ(said, c.said) << lines[0] << "\n" << lines[1];
  }
}

}  // namespace
}  // namespace bbs

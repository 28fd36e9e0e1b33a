#include "dupreview/page_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "dupreview/explain_words.h"
#include "dupreview/pair_view.h"
#include "dupreview/review_test_board.h"

namespace bbs {
namespace {

using nlohmann::json;

// The JSON's shape: where two values differ in kind or in their keys, a
// line naming the place. Every element of an array of `ours` is held to
// the first of `theirs`.
void ShapeDifferences(const json& ours, const json& theirs,
                      const std::string& place,
                      std::vector<std::string>& differences) {
  const bool numbers = ours.is_number() && theirs.is_number();
  if (!numbers && ours.type() != theirs.type()) {
    differences.push_back(place + ": " + ours.type_name() + " here, " +
                          theirs.type_name() + " in the fixture");
    return;
  }
  if (ours.is_object()) {
    for (const auto& [key, value] : ours.items()) {
      if (!theirs.contains(key)) {
        differences.push_back(place + "." + key + ": not in the fixture");
      } else {
        ShapeDifferences(value, theirs[key], place + "." + key, differences);
      }
    }
    for (const auto& [key, value] : theirs.items()) {
      if (!ours.contains(key)) {
        differences.push_back(place + "." + key + ": only in the fixture");
      }
    }
  } else if (ours.is_array() && !ours.empty() && !theirs.empty()) {
    for (const json& item : ours) {
      ShapeDifferences(item, theirs[0], place + "[]", differences);
    }
  }
}

// A night on a board whose pairs have every kind of value the page shows.
struct Night {
  TestBoard board{
      "user_id,birthday,street_address,phone,cid_phone,mail_line2\n"
      "JOHN SMITH,04/12/61,12 Oak St,2175550142,2175550199,JOHN Q SMITH\n"
      "</script><!--,11/30/58,,\\x22Q\\x5C\\x01,,\n",
      "user_id,birthday,street_address,phone,unread_29\n"
      "JOHN SMITH,04/12/61,12 OAK STREET,217-555-0142,JOHN Q SMITH\n"
      "M JONES,11/30/58,,,\n",
      "user_id\nA\n"};
  ReviewNight facts;

  Night() {
    for (int32_t score : {-190, -120, 5, 243}) facts.scores.tally.Add(score);
    facts.stamp.date = "2026-12-24";
    facts.stamp.board_key = "0123456789abcdef";
    facts.stamp.run_key = "fedcba9876543210";
    facts.blocking.capped = {{KeyKind(0), "01/01/70", 1204}};
    facts.scores.kept.pairs = {{243, 1, 1, false}, {12, 2, 2, true}};
    facts.groups.of_pair = {0, 3};
  }

  json Data(long most_pairs) {
    const ReviewBoard& side = board.Board(Pairing::kDefault);
    const Scorer scorer = TestBoard::DefaultScorer(side);
    return json::parse(PageData(facts, side, scorer, most_pairs));
  }
};

// The page is built and tested on tests/browser/fixture.json: what the run
// writes must have the fixture's keys, each holding the same kind of value.
TEST(PageDataTest, HasTheKeysOfThePagesFixture) {
  std::ifstream in(BBS_SOURCE_DIR "/tests/browser/fixture.json");
  ASSERT_TRUE(in) << "no tests/browser/fixture.json";
  const json fixture = json::parse(std::string(
      std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  Night night;
  const json data = night.Data(10);
  ASSERT_EQ(data["pairs"].size(), 2u);
  ASSERT_FALSE(data["capped"].empty());
  ASSERT_FALSE(data["histogram"].empty());
  std::vector<std::string> differences;
  ShapeDifferences(data, fixture, "data", differences);
  EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(PageDataTest, BoardTextStaysTextAndThePairsStopAtTheMost) {
  Night night;
  const json data = night.Data(10);
  const json& second = data["pairs"][1];
  EXPECT_EQ(second["rank"], 2);
  EXPECT_EQ(second["group"], 3);
  EXPECT_EQ(second["changed"], true);
  EXPECT_EQ(second["new"]["user_id"], "</script><!--");
  // The phone's bytes as characters, the control byte as its glyph.
  EXPECT_EQ(second["new"]["fields"]["phone"], "\"Q\\\u263a");
  EXPECT_EQ(second["old"]["fields"]["street"], "");  // blank, not "(blank)"
  EXPECT_TRUE(second["dec"].get<std::string>().starts_with("default,2,2,"));
  for (long most : {1L, 0L, -5L}) {
    EXPECT_EQ(night.Data(most)["pairs"].size(), size_t(std::max(most, 0L)))
        << most;
  }
}

// Each step's reason is an index into the words, each sentence listed once:
// the words are the ones dupreview.txt and explain give the pair.
TEST(PageDataTest, EachStepPointsToItsReasonsWordsListedOnce) {
  Night night;
  const json data = night.Data(10);
  const json& reasons = data["reasons"];
  std::set<std::string> listed;
  for (const json& words : reasons) listed.insert(words.get<std::string>());
  EXPECT_EQ(listed.size(), reasons.size());
  const ReviewBoard& side = night.board.Board(Pairing::kDefault);
  const Scorer scorer = TestBoard::DefaultScorer(side);
  for (long n : {1L, 2L}) {
    const PairView pair(side, &scorer, n, n);
    std::vector<std::string> expected, shown;
    for (const Reason& reason : Reasons(FactsOf(pair, scorer))) {
      expected.push_back(reason.words);
    }
    for (const json& step : data["pairs"][size_t(n - 1)]["waterfall"]) {
      shown.push_back(reasons.at(step["words"].get<size_t>()));
    }
    EXPECT_EQ(shown, expected) << "pair " << n;
    EXPECT_EQ(reasons.at(data["pairs"][size_t(n - 1)]["result"].get<size_t>()),
              ResultWords(night.facts.scores.kept.pairs[size_t(n - 1)].score));
  }
  // Both pairs start from the same words, listed once.
  EXPECT_EQ(data["pairs"][0]["waterfall"][0]["words"],
            data["pairs"][1]["waterfall"][0]["words"]);
}

}  // namespace
}  // namespace bbs

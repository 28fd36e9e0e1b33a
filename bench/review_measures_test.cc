// The figures of the list at the threshold, on a board small enough to
// count by hand: four true pairs (two of a person with several records),
// a twin and a household member, and a run that lists four pairs.
#include "bench/review_measures.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Before each fixture test, writes a board's label, ranking, head and record files to a scratch
// directory and adds that one board to a ListMeasures with threshold 0.5. The tests then only read
// the accumulated counts back, as figures or as Markdown rows, and compare them with hand-worked
// values. Because the tests share these rows, changing one label or probability shifts
// expectations in several of them. The last test stands apart and starts from an empty directory.
class ReviewMeasuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Events come from the kind column: (2,21) has no changes, yet its moved+typo counts once
    // under moved and once under typo.
    dir_.WriteFile("pairs_default.csv",
                   "new_record,old_record,truth,kind,several,changes\n"
                   "1,10,same,moved,no,street:moved\n"
                   "2,20,same,typo,yes,name:key-typo\n"
                   "2,21,same,moved+typo,yes,\n"
                   "3,30,same,married,no,\n"
                   "4,40,different,twin,-,\n"
                   "5,50,different,household,-,\n");
    // (3,30) is no candidate; (6,60) is listed and labelled nothing.
    dir_.WriteFile("review_default.csv",
                   "rank,score,probability,new_record,old_record\n"
                   "1,20.0,0.999900,2,20\n"
                   "2,5.6,0.980000,4,40\n"
                   "3,1.2,0.700000,1,10\n"
                   "4,0.3,0.550000,6,60\n"
                   "5,-1.2,0.300000,2,21\n"
                   "6,-3.2,0.100000,5,50\n");
    dir_.WriteFile("review_default.txt",
                   "  At the threshold:       false discovery rate 25.0%, "
                   "false negatives 10.0%\n");
    // Four records of 1018 bytes make four new records, so the six candidates give 6 / 4 = 1.5 per
    // new record.
    dir_.WriteFile("bbssup.txt", std::string(4 * 1018, ' '));
    std::string error;
    // A fatal failure here makes the framework skip the test body, so no figures are checked on a
    // half-read board.
    ASSERT_TRUE(measures_.AddBoard(dir_.path(), "default", error)) << error;
  }

  ScratchDir dir_;
  ListMeasures measures_{0.5};
};

// Recall is 2 of 4 true pairs, since (2,21) falls below the threshold and (3,30) is absent;
// precision is 2 of 4 listed, the unlabelled (6,60) counting as wrong.
TEST_F(ReviewMeasuresTest, Figures) {
  EXPECT_EQ(measures_.Figures("light", "default"),
            "light,default,candidates_per_new,1.5000\n"
            "light,default,recall,0.5000\n"
            "light,default,precision,0.5000\n"
            "light,default,event:married,0.0000\n"
            "light,default,event:moved,0.5000\n"
            "light,default,event:typo,0.5000\n"
            "light,default,look-alike:household,0.0000\n"
            "light,default,look-alike:twin,1.0000\n");
}

TEST_F(ReviewMeasuresTest, ThresholdRowSplitsBySeveralRecords) {
  std::string row = measures_.Rows("threshold", "light", "default", {});
  // 4 true pairs, 2 of them of a person with several records; 3 of 4
  // candidates, both of the several; 4 listed, 2 of them true; 1 of the 2
  // several listed; the head's 25% and 10% beside the measured 50% and 50%.
  for (const char* cell :
       {"| 4 (2) | 0.7500 |", "| 1.0000 |", "| 4 | 0.5000 |",
        "| 0.5000 | ≥ 0.85: MISSED by 0.3500 |",
        "| 0.2500 / 0.5000 | 0.1000 / 0.5000 | MISSED by 0.2750 |",
        "| 1.5 | - (no earlier run) |"}) {
    EXPECT_NE(row.find(cell), std::string::npos) << cell << " in " << row;
  }
}

TEST_F(ReviewMeasuresTest, BoundsAgainstAnEarlierRun) {
  dir_.WriteFile("today.csv",
                 "# mix,pairing,figure,value\n"
                 "light,default,candidates_per_new,1.0000\n"
                 "light,default,event:moved,0.5100\n"
                 "light,default,event:typo,0.9000\n");
  // The bounds derive from these values: candidates 1.00 * 1.10 = 1.10, moved 0.51 - 0.02 = 0.49,
  // typo 0.90 - 0.02 = 0.88.
  ListMeasures::Today today = ListMeasures::ReadToday(dir_.PathOf("today.csv"));
  std::string row = measures_.Rows("threshold", "light", "default", today);
  EXPECT_NE(row.find("| 1.5 | ≤ 1.10: MISSED by 0.4000 |"), std::string::npos)
      << row;
  std::string events = measures_.Rows("events", "light", "default", today);
  // Moved is held to two bounds at once and can miss the fixed one while meeting the one from the
  // earlier run.
  EXPECT_NE(events.find("| moved | 2 | 1.0000 | 0.5000 | 0.5100 | ≥ 0.85: "
                        "MISSED by 0.3500; ≥ 0.49: met (by 0.0100)"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("| typo | 2 | 1.0000 | 0.5000 | 0.9000 | ≥ 0.88: "
                        "MISSED by 0.3800"),
            std::string::npos)
      << events;
}

TEST_F(ReviewMeasuresTest, LookAlikesAndCalibration) {
  std::string kinds = measures_.Rows("lookalikes", "light", "default", {});
  EXPECT_NE(kinds.find("| twin | 1 | 1.0000 | 1.0000 | ≤ 0.05: MISSED by "
                       "0.9500 |"),
            std::string::npos)
      << kinds;
  EXPECT_NE(kinds.find("| household | 1 | 1.0000 | 0.0000 | ≤ 0.05: met"),
            std::string::npos)
      << kinds;
  std::string bins = measures_.Rows("calibration", "light", "default", {});
  // Cells are the bin, pairs listed, mean probability and share of true pairs. A bin with no pairs
  // shows dashes, as it has no mean or share.
  for (const char* cell : {"| 0.50 to 0.60 | 1 | 0.5500 | 0.0000 |",
                           "| 0.60 to 0.80 | 1 | 0.7000 | 1.0000 |",
                           "| 0.80 to 0.95 | 0 | - | - |",
                           "| 0.95 to 0.99 | 1 | 0.9800 | 0.0000 |",
                           "| 0.99 to 1.00 | 1 | 0.9999 | 1.0000 |"}) {
    EXPECT_NE(bins.find(cell), std::string::npos) << cell << " in " << bins;
  }
}

TEST(ReviewMeasures, AMissingFileIsAnError) {
  ScratchDir dir;
  ListMeasures measures(0.5);
  std::string error;
  EXPECT_FALSE(measures.AddBoard(dir.path(), "within", error));
  // The message must name the file, which also shows that the pairing is part of the file name.
  EXPECT_NE(error.find("pairs_within.csv"), std::string::npos) << error;
}

}  // namespace
}  // namespace bbs

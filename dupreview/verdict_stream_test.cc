#include "dupreview/verdict_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

VerdictLine Line(uint64_t new_record, uint64_t old_record, Verdict verdict,
                 std::string date, Pairing pairing = Pairing::kDefault) {
  VerdictLine line;
  line.key = {pairing, new_record, old_record};
  line.new_user_id = "NEW " + std::to_string(new_record);
  line.old_user_id = "OLD " + std::to_string(old_record);
  line.fingerprint = new_record * 1000 + old_record;
  line.levels = {"close", "exact", "blank", "last7", "blank", "blank"};
  line.verdict = verdict;
  line.date = std::move(date);
  return line;
}

// The file of these verdicts' lines, in the order given.
std::string FileOf(const std::vector<VerdictLine>& lines) {
  std::string text = std::string(kVerdictHeader) + "\n";
  for (const VerdictLine& line : lines) text += VerdictLineText(line);
  return text;
}

// Whatever the order of the file's lines and however few of them a window
// holds, the file written again is the book with the changes, in key
// order, as the whole book written again would be.
TEST(VerdictStreamTest, WritesTheChangedBookInKeyOrder) {
  std::vector<VerdictLine> lines;
  for (uint64_t n = 2; n <= 10; ++n) {
    lines.push_back(Line(n, n, Verdict::kSame, "2026-12-20"));
  }
  const std::vector<VerdictLine> orders[] = {
      lines,
      {lines.rbegin(), lines.rend()},
      {lines[4], lines[0], lines[8], lines[2], lines[6], lines[1], lines[7],
       lines[3], lines[5]},
  };
  const char kToday[] = "2026-12-25";
  VerdictChanges changes;
  changes[{Pairing::kDefault, 4, 4}] =
      Line(4, 4, Verdict::kDifferent, kToday);        // replaced
  changes[{Pairing::kDefault, 6, 6}] = std::nullopt;  // removed
  changes[{Pairing::kDefault, 1, 5}] =
      Line(1, 5, Verdict::kSame, kToday);  // before every line
  changes[{Pairing::kDefault, 5, 1}] =
      Line(5, 1, Verdict::kSame, kToday);  // between two
  changes[{Pairing::kUsers, 1, 1}] =
      Line(1, 1, Verdict::kSame, kToday, Pairing::kUsers);  // after all
  VerdictBook expected;
  for (const VerdictLine& line : lines) expected[line.key] = line;
  for (const auto& [key, line] : changes) {
    if (line) {
      expected[key] = *line;
    } else {
      expected.erase(key);
    }
  }
  for (size_t order = 0; order < std::size(orders); ++order) {
    for (size_t window_bytes : {size_t(1) << 20, size_t(1), size_t(1500)}) {
      SCOPED_TRACE("order " + std::to_string(order) + ", window " +
                   std::to_string(window_bytes));
      ScratchDir dir;
      dir.WriteFile(kVerdictFileName, FileOf(orders[order]));
      const HeldVerdicts held = ReadHeldVerdicts();
      RewriteVerdicts(held, changes, window_bytes);
      EXPECT_EQ(dir.ReadFile(kVerdictFileName), VerdictBookText(expected));
    }
  }
}

// A line that is not the verdict the first reading found there (the file
// changed between the readings) stops the rewrite, and the file stays as
// it is.
TEST(VerdictStreamTest, ALineChangedBetweenTheReadingsIsRefused) {
  const std::vector<VerdictLine> lines = {
      Line(1, 1, Verdict::kSame, "2026-12-20"),
      Line(2, 1, Verdict::kSame, "2026-12-20"),
      Line(3, 1, Verdict::kSame, "2026-12-20")};
  std::vector<VerdictLine> changed = lines;
  changed[1] = Line(2, 2, Verdict::kSame, "2026-12-20");
  for (bool in_order : {true, false}) {
    SCOPED_TRACE(in_order ? "in key order" : "out of key order");
    ScratchDir dir;
    std::vector<VerdictLine> first = lines;
    if (!in_order) std::swap(first[0], first[2]);
    dir.WriteFile(kVerdictFileName, FileOf(first));
    const HeldVerdicts held = ReadHeldVerdicts();
    std::vector<VerdictLine> second = changed;
    if (!in_order) std::swap(second[0], second[2]);
    const std::string now = FileOf(second);
    dir.WriteFile(kVerdictFileName, now);
    try {
      RewriteVerdicts(held, {}, 1 << 20);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message, msg::kAccessError);
      EXPECT_EQ(failure.place,
                "reading dupreview.dec: line 3 changed while decide read it");
    }
    EXPECT_EQ(dir.ReadFile(kVerdictFileName), now);
  }
}

}  // namespace
}  // namespace bbs

#include "dupreview/explain_words.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bbs {
namespace {

int Columns(std::string_view text) {
  int columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

TEST(ExplainWordsTest, WeightsPrintToOneDecimalWithTheirSign) {
  struct Case {
    int tenths;
    std::string_view text;
  } cases[] = {
      {71, "+7.1"}, {-34, "-3.4"}, {0, "0.0"}, {-5, "-0.5"}, {1234, "+123.4"}};
  for (const Case& c : cases) EXPECT_EQ(WeightText(c.tenths), c.text);
}

TEST(ExplainWordsTest, OneLinePerFieldInPlainWords) {
  NewUserRecord fresh;
  UserIdRecord old;
  std::memset(fresh.bytes.data(), ' ', fresh.bytes.size());
  std::memset(old.bytes.data(), ' ', old.bytes.size());
  std::memcpy(fresh.bytes.data() + NewUserRecord::kBirthday.offset, "03/14/62",
              8);
  std::memcpy(old.bytes.data() + UserIdRecord::kBirthday.offset, "03/14/62", 8);
  std::memcpy(fresh.bytes.data() + NewUserRecord::kPhone.offset, "555-0199", 8);
  std::memcpy(fresh.bytes.data() + NewUserRecord::kVoicePhone.offset,
              "217 555 0199 after 6", 20);
  // A user whose phone holds no digit: the stored phone4 is shown.
  std::memcpy(old.bytes.data() + UserIdRecord::kPhone4.offset, "0199", 4);
  // ESC and a code page 437 letter in the name show as glyphs.
  std::memcpy(fresh.bytes.data() + NewUserRecord::kUserId.offset,
              "\x1b[2J Jos\x82", 9);
  RawFields a = RawFieldsOf(fresh), b = RawFieldsOf(old);
  EXPECT_EQ(FieldLine(Field::kBirthday, a, b, Level::kExact, 71),
            "birthday  03/14/62 = 03/14/62  exact  +7.1");
  EXPECT_EQ(FieldLine(Field::kPhone, a, b, Level::kLast4, 12),
            "phone     555-0199, 217 555 0199 after 6 = 0199  last4  +1.2");
  EXPECT_EQ(ShownValue(Field::kPhone, a), "555-0199 / 217 555 0199 after 6");
  EXPECT_EQ(FieldLine(Field::kStreet, a, b, Level::kBlank, 0),
            "street    (blank) / (blank)  blank  0.0");
  EXPECT_EQ(FieldLine(Field::kName, a, b, Level::kBlank, 0),
            "name      \u2190[2J Jos\u00e9 / (blank)  blank  0.0");
}

TEST(ExplainWordsTest, LongValuesAreShortenedToFitTheWidth) {
  UserIdRecord a, b;
  std::memset(a.bytes.data(), 0xB0, a.bytes.size());  // box shading
  std::memset(b.bytes.data(), 'W', b.bytes.size());
  for (int width : {80, 60, 40}) {
    std::string line = FieldLine(Field::kStreet, RawFieldsOf(a), RawFieldsOf(b),
                                 Level::kDifferent, -34, width);
    EXPECT_LE(Columns(line), width) << line;
    EXPECT_NE(line.find("~ / "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("  different  -3.4")) << line;
  }
}

TEST(ExplainWordsTest, TheWaterfallAddsUpToTheScore) {
  Comparison c;
  c.levels = {Level::kNickname,  Level::kExact,     Level::kDifferent,
              Level::kDifferent, Level::kDifferent, Level::kBlank};
  PairScore score;
  score.weights = {62, 71, -27, -28, -21, 0};
  score.address = 43;
  score.term_frequency = 12;
  score.prior = -142;
  score.score = 62 + 71 - 27 - 28 - 21 + 43 + 12 - 142;
  std::vector<WaterfallStep> steps = Waterfall(c, score);
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps.front().label, "prior");
  EXPECT_EQ(steps[1].label, "name nickname");
  EXPECT_EQ(steps[3].label, "street different");
  EXPECT_EQ(steps[7].label,
            "address block: street, phone and line2 changed together");
  EXPECT_EQ(steps.back().label, "term frequency");
  int sum = 0;
  for (const WaterfallStep& step : steps) sum += step.tenths;
  EXPECT_EQ(sum, score.score);

  UserIdRecord blank;
  std::memset(blank.bytes.data(), ' ', blank.bytes.size());
  std::vector<std::string> lines =
      ExplainLines(RawFieldsOf(blank), RawFieldsOf(blank), c, score);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6],
            "address block   street, phone and line2 changed together  +4.3");
  EXPECT_EQ(lines[7], "term frequency  +1.2");
  EXPECT_EQ(lines[8], "prior           -14.2");
  EXPECT_EQ(lines[9], "score           -3.0  probability 0.1111");
}

}  // namespace
}  // namespace bbs

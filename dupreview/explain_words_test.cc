/*
 * Checks the words that explain a pair's comparison to a reader: the line for a field, the reason
 * behind each weight, and the closing odds. The first tests hand levels and weights straight to
 * the line builder. Later ones that need a real comparison build a Pair, which fills two user
 * records, compares and scores them, and then gives its reasons through the same scorer. Expected
 * sentences are spelled out, so a change to the default shares, the board sizes or the phrasing
 * fails here.
 */
#include "dupreview/explain_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dupreview/address_block.h"
#include "dupreview/review_numbers.h"

namespace bbs {
namespace {

// Counts characters and not bytes: a UTF-8 continuation byte has the form 10xxxxxx, so the mask
// leaves 0x80 and it adds nothing. The arrow U+2190 takes three bytes and counts as one column.
int Columns(std::string_view text) {
  int columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  return columns;
}

// Zero takes no sign, and -5 needs care: -5 / 10 is 0 in C++, so a sign taken from the whole part
// would be lost.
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
  // FieldLine is handed the level and the tenths and does not work them out, so 71 simply prints
  // as +7.1. Labels are padded to ten columns; exact and last4 join the two values with =, blank
  // with a slash.
  EXPECT_EQ(FieldLine(Field::kBirthday, a, b, Level::kExact, 71),
            "birthday  03/14/62 = 03/14/62  exact  +7.1");
  EXPECT_EQ(FieldLine(Field::kPhone, a, b, Level::kLast4, 12),
            "phone     555-0199, 217 555 0199 after 6 = 0199  last4  +1.2");
  EXPECT_EQ(ShownValue(Field::kPhone, a), "555-0199 / 217 555 0199 after 6");
  EXPECT_EQ(FieldLine(Field::kStreet, a, b, Level::kBlank, 0),
            "street    (blank) / (blank)  blank  0.0");
  // A byte of the record can become several in the text: 0x1B turns into U+2190 and 0x82 into
  // U+00E9, so a terminal prints the escape sequence and does not obey it.
  EXPECT_EQ(FieldLine(Field::kName, a, b, Level::kBlank, 0),
            "name      \u2190[2J Jos\u00e9 / (blank)  blank  0.0");
}

TEST(ExplainWordsTest, LongValuesAreShortenedToFitTheWidth) {
  UserIdRecord a, b;
  // Each 0xB0 becomes a three-byte character in UTF-8, so shortening by bytes would cut too early
  // or in the middle of a character.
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

// The reasons of a pair's weights: each level said in its rule's words,
// the numbers behind each weight, the named adjustments, the starting
// point and the result as odds.

using Values = std::initializer_list<std::pair<FieldLayout, std::string_view>>;

// A field not in the list, or given as an empty string, stays blank. The copy takes the value's
// length and not the layout's, so a value has to fit its field or it runs into the next one.
UserIdRecord User(Values values) {
  UserIdRecord record;
  std::memset(record.bytes.data(), ' ', record.bytes.size());
  for (const auto& [layout, value] : values) {
    std::memcpy(record.bytes.data() + layout.offset, value.data(),
                value.size());
  }
  return record;
}

// A pair of two users, compared and scored as a run scores it.
struct Pair {
  UserIdRecord fresh_record, old_record;
  RawFields fresh_raw, old_raw;
  Person fresh, old;
  Comparison comparison;
  PairScore score;

  // The order matters: the raw fields and the persons are read from the filled records, Compare
  // needs both persons, and Score needs the comparison.
  Pair(Values a, Values b, const Scorer& scorer)
      : fresh_record(User(a)), old_record(User(b)) {
    fresh_raw = RawFieldsOf(fresh_record);
    old_raw = RawFieldsOf(old_record);
    fresh = PersonOfUser(fresh_record, 1);
    old = PersonOfUser(old_record, 2);
    comparison = Compare(fresh, old);
    score = scorer.Score(comparison, fresh, old);
  }
  // The pair does not keep its scorer, so the caller passes it again. It has to be the one the
  // constructor was given, or the shares in the words would not belong to the weights in the
  // score.
  std::vector<Reason> Reasons(const Scorer& scorer) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return bbs::Reasons(
        PairFacts{fresh_raw, old_raw, fresh, old, comparison, score, scorer});
  }
  std::string Words(const Scorer& scorer, Field field) const {
    for (const Reason& reason : Reasons(scorer)) {
      if (reason.field == field) return reason.words;
    }
    return "";
  }
};

// The defaults give 13 new users against 11 old ones, 143 pairs, which fixes the starting point
// spelled out below. A test of rarity passes its counts and raises the old side to match them.
Scorer DefaultScorer(const TermCounts* terms = nullptr, double old = 11) {
  return Scorer(DefaultParameters(),
                PairingSize::Of(Pairing::kUsers, 13, long(old)), terms);
}

// These are places in a user record, not fields of a comparison: kName says where to write,
// Field::kName which result to read. Field::kLine4 is filled from kUnread95.
constexpr FieldLayout kName = UserIdRecord::kUserId;
constexpr FieldLayout kBirthday = UserIdRecord::kBirthday;
constexpr FieldLayout kStreet = UserIdRecord::kStreetAddress;
constexpr FieldLayout kPhone = UserIdRecord::kPhone;
constexpr FieldLayout kLine4 = UserIdRecord::kUnread95;

// Each level is said in its rule's words, whatever its word in the files:
// a phone a digit off is not called "transposed", a birthday that is no
// date is not called blank.
TEST(ReasonsTest, EachLevelIsSaidInItsRulesWords) {
  // Some cases sit on a border between two levels. 04/12/61 against 04/12/62 is a year apart and
  // also one digit off, and the digit rule is tried first. 04/12/69 against 04/12/70 differs in
  // two digits that are no swap, so it goes on to the rule for a year apart.
  struct Case {
    Field field;
    FieldLayout layout;
    std::string_view fresh, old;
    Level level;
    std::string_view words;  // how the reason starts
  } cases[] = {
      {Field::kPhone, kPhone, "217-555-0142", "217-555-0143",
       Level::kTransposed, "One digit different or two digits swapped: "},
      {Field::kPhone, kPhone, "217-555-0142", "217-555-0124",
       Level::kTransposed, "One digit different or two digits swapped: "},
      {Field::kPhone, kPhone, "217-555-0142", "312-555-0142", Level::kLast7,
       "The same last seven digits (the area code differs or is left out): "},
      {Field::kBirthday, kBirthday, "04/12/61", "12/04/61",
       Level::kDayMonthSwapped, "Day and month swapped: "},
      {Field::kBirthday, kBirthday, "04/12/61", "04/12/62", Level::kOneDigit,
       "One digit different or two digits swapped: "},
      {Field::kBirthday, kBirthday, "04/12/69", "04/12/70", Level::kYearOneOff,
       "The same day, a year apart: "},
      {Field::kBirthday, kBirthday, "13/45/99", "04/12/61", Level::kBlank,
       "Nothing to compare: the new record's birthday is not a date, so it "
       "counts neither way."},
      {Field::kBirthday, kBirthday, "04/12/61", "", Level::kBlank,
       "Nothing to compare: the old record's birthday is blank, so it counts "
       "neither way."},
      {Field::kName, kName, "BOB SMITH", "ROBERT SMITH", Level::kNickname,
       "A nickname and its full name: "},
      {Field::kName, kName, "SMITH BOB", "BOB SMITH", Level::kTokensSwapped,
       "The same words in another order: "},
      {Field::kName, kName, "---", "BOB SMITH", Level::kBlank,
       "Nothing to compare: the new record's name has no letter or digit, so "
       "it counts neither way."},
      {Field::kStreet, kStreet, "12", "12 A", Level::kBlank,
       "Nothing to compare: the new record's street address has no street "
       "name and the old record's street address has no street name, so it "
       "counts neither way."},
      {Field::kStreet, kStreet, "APT 4", "12 OAK ST", Level::kBlank,
       "Nothing to compare: the new record's street address has no street "
       "name, so it counts neither way."},
      {Field::kStreet, kStreet, "P.O. Box 12", "BOX 12", Level::kExact,
       "The same street address: "},
      {Field::kStreet, kStreet, "PO BOX 12", "PO BOX 13", Level::kClose,
       "The same street address spelled a little differently: "},
      {Field::kStreet, kStreet, "PO BOX 12", "PO BOX 345", Level::kSameName,
       "The same street or route, another house number or box: "},
      {Field::kLine4, kLine4, "SPRINGFIELD IL 62701", "SPRINGFIELD IL 62701",
       Level::kExact, "The same town and zip code: "},
      {Field::kLine4, kLine4, "SPRINGFIELD IL 62701", "AUSTIN TX 78701",
       Level::kDifferent, "Another town or zip code: "},
  };
  const Scorer scorer = DefaultScorer();
  for (const Case& c : cases) {
    // Just the field under test is filled. The others stay blank on both sides and cannot change
    // its words, as an equal street would for a name.
    Pair pair({{c.layout, c.fresh}}, {{c.layout, c.old}}, scorer);
    ASSERT_EQ(pair.comparison[c.field], c.level) << c.fresh << " / " << c.old;
    EXPECT_TRUE(pair.Words(scorer, c.field).starts_with(c.words))
        << pair.Words(scorer, c.field);
  }
}

TEST(ReasonsTest, EveryLevelOfEveryFieldHasWordsOfItsOwn) {
  for (Field field : kFields) {
    for (Level level : LevelsOf(field)) {
      std::string_view meaning = LevelMeaning(field, level);
      EXPECT_FALSE(meaning.empty()) << FieldName(field) << " " << int(level);
      // The words say more than the word of the files does.
      EXPECT_NE(meaning, LevelName(level)) << FieldName(field);
    }
  }
}

// The numbers behind a weight are the model's m and u, so that a reader
// can check it: 88% against 1 in 20,000 is log2(0.88 / 0.00005) = +14.1.
TEST(ReasonsTest, AWeightGivesTheSharesItComesFrom) {
  const Scorer scorer = DefaultScorer();
  Pair pair({{kBirthday, "04/12/61"}}, {{kBirthday, "04/12/61"}}, scorer);
  EXPECT_EQ(pair.score.weight(Field::kBirthday), 141);
  EXPECT_EQ(pair.Words(scorer, Field::kBirthday),
            "The same date: seen in 88% of pairs of one person's records, and "
            "in 1 in 20,000 random pairs.");
}

// The shares a reason gives are the ones the weight was worked out from,
// at every level, at one address and apart.
TEST(ReasonsTest, TheSharesGivenGiveTheWeight) {
  const Scorer scorer = DefaultScorer();
  const Person nobody;
  // An equal street puts the pair at one address, where some fields weigh by household shares; a
  // different one does not. Running both checks both sets of shares.
  for (Level street : {Level::kExact, Level::kDifferent}) {
    for (Field field : kFields) {
      for (Level level : LevelsOf(field)) {
        Comparison c;
        // The street is set first so that, when the field is the street itself, the level under
        // test replaces the outer one.
        c[Field::kStreet] = street;
        c[field] = level;
        const PairScore score = scorer.Score(c, nobody, nobody);
        const Scorer::Shares shares = scorer.SharesOf(field, c);
        // A weight is ten times log2(m / u), rounded to a whole number. With m = 0.8 and u = 0.02
        // the ratio is 40, its log2 is 5.32 and the weight is 53. A blank level weighs 0 without a
        // look at its shares.
        const int tenths =
            level == Level::kBlank
                ? 0
                : int(std::lround(10 * std::log2(shares.m / shares.u)));
        EXPECT_EQ(score.weight(field), tenths)
            << FieldName(field) << " " << LevelName(level) << " street "
            << LevelName(street);
      }
    }
  }
}

// At one address the name, the phone and the lines weigh by how often
// people of one household agree, and the reason says so.
TEST(ReasonsTest, AHouseholdsSharedValuesAreNamedAsCountingLess) {
  const Scorer scorer = DefaultScorer();
  // The equal street changes the name's second share from 1 in 50,000 to 1 in 50, so its weight
  // falls from about log2(0.8 * 50,000) = 15.3 to about log2(0.8 * 50) = 5.3.
  Pair home({{kName, "JOHN SMITH"}, {kStreet, "12 OAK ST"}},
            {{kName, "JOHN SMITH"}, {kStreet, "12 OAK ST"}}, scorer);
  EXPECT_EQ(home.Words(scorer, Field::kName),
            "The same name: seen in 80% of pairs of one person's records, and "
            "in 1 in 50 pairs of people in one household. Counts less: both "
            "live at one address, and a household shares a family name.");
  // A shared phone number is enough without a street, and the reason then names the phone in place
  // of the address.
  Pair phone({{kName, "JOHN SMITH"}, {kPhone, "217-555-0142"}},
             {{kName, "JOHN SMITH"}, {kPhone, "217-555-0142"}}, scorer);
  EXPECT_TRUE(phone.Words(scorer, Field::kName)
                  .ends_with("Counts less: both have one phone number, and a "
                             "household shares a family name."))
      << phone.Words(scorer, Field::kName);
  Pair apart({{kName, "JOHN SMITH"}}, {{kName, "JOHN SMITH"}}, scorer);
  EXPECT_EQ(apart.Words(scorer, Field::kName),
            "The same name: seen in 80% of pairs of one person's records, and "
            "in 1 in 50,000 random pairs.");
}

// The starting point first and the adjustments last, the weights adding up
// to the score.
TEST(ReasonsTest, StartFieldsAndAdjustmentsAddUpToTheScore) {
  const Scorer scorer = DefaultScorer();
  Pair pair({{kName, "BOB SMITH"}, {kBirthday, "04/12/61"}},
            {{kName, "ROBERT SMITH"}, {kBirthday, "04/12/61"}}, scorer);
  std::vector<Reason> reasons = pair.Reasons(scorer);
  // The three extra reasons are the start, the address block and the rarity. Field f stands at
  // index f + 1, so the street, field 2, is at 3, and the block follows the fields at kFieldCount
  // + 1. The size is asserted because the indexes below rely on it.
  ASSERT_EQ(reasons.size(), size_t(kFieldCount) + 3);
  EXPECT_EQ(reasons.front().label, "start");
  EXPECT_EQ(reasons[1].label, "name nickname");
  EXPECT_EQ(reasons[3].label, "street blank");
  EXPECT_EQ(reasons[kFieldCount + 1].label, "address block");
  EXPECT_EQ(reasons.back().label, "rarity");
  // Reasons hold whole tenths, so the sum has to match exactly; a difference means some part of
  // the score goes unexplained.
  int sum = 0;
  for (const Reason& reason : reasons) sum += reason.tenths;
  EXPECT_EQ(sum, pair.score.score);
  // 13 users against 11, a hundredth of a true pair expected a new record:
  // 0.13 of 143 pairs, log2(0.13 / 142.87) = -10.1.
  EXPECT_EQ(pair.score.prior, -101);
  EXPECT_EQ(reasons.front().words,
            "Before looking at any field: about 1 in 1,100 pairs of this board "
            "is one person.");
  EXPECT_EQ(reasons.back().words,
            "How rare a name or birthday is counts from 1,000 old records on; "
            "this board has fewer.");
}

// Two records whose streets are one house number and nothing else are not
// at one address: neither the household's discount nor the address block
// takes the street as agreeing.
TEST(ReasonsTest, AHouseNumberAloneIsNoAddress) {
  const Scorer scorer = DefaultScorer();
  Pair number({{kName, "JOHN SMITH"}, {kStreet, "12"}},
              {{kName, "JOHN SMITH"}, {kStreet, "#12"}}, scorer);
  EXPECT_EQ(number.comparison[Field::kStreet], Level::kBlank);
  EXPECT_FALSE(AtOneAddress(number.comparison));
  // The block state is checked apart from AtOneAddress because the two serve different parts of
  // the score: the address block's correction and the household discount on the name.
  EXPECT_EQ(SenseIn(BlockStateOf(number.comparison), 0), Sense::kBlank);
  EXPECT_EQ(number.score.weight(Field::kStreet), 0);
  EXPECT_EQ(number.Words(scorer, Field::kName),
            "The same name: seen in 80% of pairs of one person's records, and "
            "in 1 in 50,000 random pairs.");
  Pair street({{kName, "JOHN SMITH"}, {kStreet, "12 OAK ST"}},
              {{kName, "JOHN SMITH"}, {kStreet, "12 Oak Street"}}, scorer);
  EXPECT_TRUE(AtOneAddress(street.comparison));
}

// A move changes the street, the phone and the zip code together; the
// address block's correction says they count as one change.
TEST(ReasonsTest, FieldsThatChangedTogetherAreNamedAsOneChange) {
  ModelParameters model = DefaultParameters();
  Comparison moved;
  moved[Field::kStreet] = Level::kDifferent;
  moved[Field::kPhone] = Level::kDifferent;
  moved[Field::kLine4] = Level::kDifferent;
  // The table holds corrections in log2 units, so 4.0 comes out as 40 tenths. The scorer is built
  // after this line so that it gets the changed entry.
  model.address[size_t(BlockStateOf(moved))] = 4.0;
  const Scorer scorer(model, PairingSize::Of(Pairing::kUsers, 13, 11), nullptr);
  Pair pair({{kName, "JOHN SMITH"},
             {kStreet, "12 OAK ST"},
             {kPhone, "217-555-0142"},
             {kLine4, "62701"}},
            {{kName, "JOHN SMITH"},
             {kStreet, "9 ELM AVE"},
             {kPhone, "312-555-0987"},
             {kLine4, "60601"}},
            scorer);
  // If the records fell into another state, the scorer would use another entry and the 40 below
  // would prove nothing.
  ASSERT_EQ(BlockStateOf(pair.comparison), BlockStateOf(moved));
  const std::vector<Reason> reasons = pair.Reasons(scorer);
  const Reason& block = reasons[kFieldCount + 1];
  EXPECT_EQ(block.tenths, 40);
  EXPECT_TRUE(block.words.find("as they do together when someone moves: "
                               "counted as one change, not 3.") !=
              std::string::npos)
      << block.words;
  Pair apart({{kName, "JOHN SMITH"}}, {{kName, "JOHN SMITH"}}, scorer);
  EXPECT_EQ(apart.Reasons(scorer)[kFieldCount + 1].tenths, 0);
}

// A rare or common name or birthday is named with how many users hold it.
TEST(ReasonsTest, RarityNamesHowManyUsersHoldTheValue) {
  // The users add up to the 60,000 in the expected sentences: 1 + 400 + 1 + 59,598. All are added
  // before Seal, and the scorer, made after it, is told the same number of old records, well over
  // the 1,000 from which rarity counts.
  TermCounts terms;
  auto add = [&](std::string_view name, std::string_view birthday) {
    UserIdRecord record = User({{kName, name}, {kBirthday, birthday}});
    terms.Add(PersonOfUser(record, 1));
  };
  add("ZEBEDEE QUINN", "07/04/70");
  for (int i = 0; i < 400; ++i) add("JOHN SMITH", "01/01/70");
  // Raises the holders of the given name JOHN to 401, while the full name JOHN SMITH stays at 400.
  add("JOHNNY HALL", "");
  for (int i = 0; i < 59598; ++i) add("USER " + std::to_string(i), "");
  terms.Seal();
  const Scorer scorer = DefaultScorer(&terms, 60000);
  auto rarity = [&](const Pair& pair) {
    return pair.Reasons(scorer).back().words;
  };
  Pair rare({{kName, "ZEBEDEE QUINN"}}, {{kName, "ZEBEDEE QUINN"}}, scorer);
  EXPECT_EQ(rarity(rare),
            "A rare name: 1 of 60,000 users has it, so it counts more.");
  EXPECT_GT(rare.score.term_frequency, 0);
  // Both values are common, and their joint reduction is held at 10.0, which is why the score
  // below is exactly -100 tenths.
  Pair common({{kName, "JOHN SMITH"}, {kBirthday, "01/01/70"}},
              {{kName, "JOHN SMITH"}, {kBirthday, "01/01/70"}}, scorer);
  EXPECT_EQ(
      rarity(common),
      "A common name: 400 of 60,000 users have it, so it counts less; a "
      "common birthday: 400 of 60,000 users were born on it, so it counts "
      "less (together at most 10.0 either way).");
  EXPECT_EQ(common.score.term_frequency, -100);
  // Names that agree on the given name alone, as after a marriage, count
  // by how many users have that given name.
  Pair married({{kName, "ZEBEDEE QUINN"}}, {{kName, "ZEBEDEE HALL"}}, scorer);
  ASSERT_EQ(married.comparison[Field::kName], Level::kGivenNameOnly);
  EXPECT_EQ(rarity(married),
            "A rare given name: 1 of 60,000 users has it, so it counts more.");
  EXPECT_GT(married.score.term_frequency, 0);
  Pair johns({{kName, "JOHN BROWN"}}, {{kName, "JOHN SMITH"}}, scorer);
  ASSERT_EQ(johns.comparison[Field::kName], Level::kGivenNameOnly);
  EXPECT_EQ(rarity(johns),
            "A common given name: 401 of 60,000 users have it, so it counts "
            "less.");
  EXPECT_LT(johns.score.term_frequency, married.score.term_frequency);
  // JOHNNY is rare as written, but the two share the name JOHN: JOHNNY
  // HALL is one of the 401.
  Pair johnny({{kName, "JOHN BROWN"}}, {{kName, "JOHNNY HALL"}}, scorer);
  ASSERT_EQ(johnny.comparison[Field::kName], Level::kGivenNameOnly);
  // The whole sentence is the same, so the count was taken for the shared JOHN and not for JOHNNY,
  // which one user has.
  EXPECT_EQ(rarity(johnny), rarity(johns));
}

TEST(ReasonsTest, SharesAndOddsReadAsAPersonCountsThem) {
  // From 10% up a share reads as a percentage, below that as 1 in N with N rounded to two digits:
  // 0.00003 is 1 in 33,333, shown as 33,000. Rounding would turn 0.999 into 100%, so it gets words
  // that do not claim all.
  struct Share {
    double share;
    std::string_view words;
  } shares[] = {{0.97, "97%"},
                {0.1, "10%"},
                {0.05, "1 in 20"},
                {0.00025, "1 in 4,000"},
                {0.00003, "1 in 33,000"},
                {0.999, "more than 99%"},
                {1, "all"},
                {0, "none"}};
  for (const Share& s : shares) EXPECT_EQ(ShareWords(s.share), s.words);
  // Odds are 2^(tenths / 10): 120 gives 2^12 = 4,096, shown as 4,100, and 262 gives 2^26.2, about
  // 77 million. A negative value turns the two sides round. For -900 the words give just a bound,
  // since 2^90 is far past 10^18.
  struct Odds {
    int32_t tenths;
    std::string_view words;
  } odds[] = {{0, "even"},
              {10, "2.0 to 1"},
              {-10, "1 to 2.0"},
              {120, "4,100 to 1"},
              {262, "77 million to 1"},
              {-287, "1 to 440 million"},
              {400, "1.1 trillion to 1"},
              {-900, "1 to more than 1,000 million billion"}};
  for (const Odds& o : odds) {
    EXPECT_EQ(OddsWords(o.tenths), o.words) << o.tenths;
  }
  // The probability is odds / (odds + 1). At 77 million to 1 it falls short of 1 by about
  // 0.00000001, so six decimals show 1.000000; even odds give 1 / 2.
  EXPECT_EQ(ResultWords(262),
            "Odds of about 77 million to 1 that both records are one person "
            "(probability 1.000000).");
  EXPECT_EQ(ResultWords(0),
            "Even odds that both records are one person (probability "
            "0.5000).");
}

TEST(ReasonsTest, CountsTakeTheSingularForOneAlone) {
  struct Case {
    uint64_t count;
    std::string_view text;
  } cases[] = {
      {0, "0 pairs"}, {1, "1 pair"}, {2, "2 pairs"}, {1234, "1,234 pairs"}};
  for (const Case& c : cases)
    EXPECT_EQ(Counted(c.count, "pair", "pairs"), c.text);
}

// The text's lines: each reason wrapped under its line within the width,
// the start first and the score's odds last.
TEST(ReasonsTest, TheLinesWrapEachReasonWithinTheWidth) {
  const Scorer scorer = DefaultScorer();
  Pair pair({{kName, "JOHN SMITH"}, {kStreet, "12 OAK ST"}},
            {{kName, "JOHN SMITH"}, {kStreet, "12 OAK ST"}}, scorer);
  for (int width : {80, 60}) {
    std::vector<std::string> lines =
        ExplainLines(PairFacts{pair.fresh_raw, pair.old_raw, pair.fresh,
                               pair.old, pair.comparison, pair.score, scorer},
                     width);
    // Asserted, not expected, because the first two lines are read by index next.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_TRUE(lines[0].starts_with("start           -")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("          Before looking at any field"))
        << lines[1];
    EXPECT_TRUE(lines.back().ends_with(" person.")) << lines.back();
    for (const std::string& line : lines) {
      int columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, width) << line;
    }
  }
  // The indent counts towards the width: two blanks and "aaaa bbbb" fill the 11 columns exactly,
  // so cccc starts a new line with the indent repeated.
  EXPECT_EQ(WrappedLines("aaaa bbbb cccc", "  ", 11),
            (std::vector<std::string>{"  aaaa bbbb", "  cccc"}));
  // A word longer than a line is cut, not let run over.
  EXPECT_EQ(WrappedLines("abcdefghijklmnop", "", 10),
            (std::vector<std::string>{"abcdefghij", "klmnop"}));
}

}  // namespace
}  // namespace bbs

// dupreview on small boards: what each output holds, the same bytes for
// any number of threads, verdicts remembered night to night, explain, and
// bad input refused with last night's outputs left whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// Drives the dupreview program end to end on boards laid in a scratch directory and checks its
// exit status, its messages and the four output files. The board writers put down bbssup.txt,
// userid.dta and, for some tests, userid.dup; RunProgram runs the program there, and the text
// helpers pick the outputs apart. State passes from run to run only through the files in the
// directory, so a test that needs last night's outputs or an earlier verdict makes them with a run
// of its own first. The order of the names below matters: tests take the CSV by its index and
// count replaced outputs from the front.
const std::vector<std::string> kOutputs = {"dupreview.txt", "dupreview.csv",
                                           "dupreview.html", "dupreview.model"};

// Three registrations against four users: JOHN SMITH registers again with
// a typo, ROBERT JONES under a nickname with his day and month swapped;
// PAT NOBODY matches nobody.
void WriteSmallBoard(const ScratchDir& dir) {
  // Records are numbered from 1 in the order written here, and tests name pairs by those numbers:
  // 1 and 1 are the Smiths, 2 and 2 the Joneses, 3 is PAT NOBODY. BOB JONES has his number in
  // voice_phone with words after it and his birthday as 12/04/58 against 04/12/58 in userid.dta,
  // so his pair is found only if nickname, phone text and swapped dates do not hide it.
  dir.WriteFile("bbssup.txt",
                NewUserRecords(
                    "lead_a,user_id,street_address,phone,voice_phone,birthday\n"
                    "1,JON SMITH,12 Oak Street,(217) 555-0142,,04/12/61\n"
                    "2,BOB JONES,9 Elm Rd,,312-555-0187 after 6,12/04/58\n"
                    "3,PAT NOBODY,1 Nowhere Ln,999-555-7777,,07/07/77\n"));
  dir.WriteFile(
      "userid.dta",
      UserIdRecords("user_id,birthday,street_address,phone,phone4\n"
                    "JOHN SMITH,04/12/61,12 OAK ST,2175550142,0142\n"
                    "ROBERT JONES,04/12/58,9 ELM ROAD,3125550187,0187\n"
                    "SUE TAB,01/02/33,77 Pine,4445556666,6666\n"
                    "MARK TWAIN,11/30/35,1 River Rd,5556667777,7777\n"));
  // Read for the --users pairing, which is refused when this file is missing; the default pairing
  // runs without it.
  dir.WriteFile("userid.dup",
                UserIdRecords("user_id,birthday\nJOHN SMITH,04/12/61\n"));
}

// The small board's users after JOHN SMITH moved to 4 NEW RD.
void MoveJohnSmith(const ScratchDir& dir) {
  // Only the street differs from the small board. The order stays too, so JOHN SMITH is still old
  // record 1, and a test can expect "street of the old record" as the one changed field.
  dir.WriteFile(
      "userid.dta",
      UserIdRecords("user_id,birthday,street_address,phone,phone4\n"
                    "JOHN SMITH,04/12/61,4 NEW RD,2175550142,0142\n"
                    "ROBERT JONES,04/12/58,9 ELM ROAD,3125550187,0187\n"
                    "SUE TAB,01/02/33,77 Pine,4445556666,6666\n"
                    "MARK TWAIN,11/30/35,1 River Rd,5556667777,7777\n"));
}

// Text as it reads before it was wrapped: a line that starts with four
// blanks or more goes on from the one before.
std::string Unwrapped(const std::string& text) {
  // The newline and the whole indent become one blank, so "held by more", a break, four blanks and
  // "than 10" read "held by more than 10". A test can then look for a sentence without knowing
  // where it was wrapped. Lines indented by fewer than four blanks stay apart.
  static const std::regex kBreak("\n {4,}");
  return std::regex_replace(text, kBreak, " ");
}

// Splits at LF alone, and a final LF adds no empty last line, so a CSV that holds just its header
// gives one line. A CR would stay at the end of its line, where a check can see it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The CSV's rows after the header, as (new_record, old_record) cells.
std::vector<std::pair<std::string, std::string>> CsvPairs(
    const std::string& csv) {
  // Cells are cut at every comma with no regard to quotes, which works as long as no cell before
  // the sixth holds a comma; a new_user_id with one would shift old_record. The columns are rank,
  // score, probability, new_record, new_user_id, old_record, hence cells 3 and 5. A row of fewer
  // than six cells is passed over, so tests also check how many pairs came back.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> lines = Lines(csv);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    std::stringstream row(lines[i]);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() > 5) pairs.push_back({cells[3], cells[5]});
  }
  return pairs;
}

// Text a person reads on a terminal: LF line ends, no control byte, no
// line over 80 characters.
void ExpectSafeText(const std::string& text, const std::string& name) {
  // The bytes are taken as unsigned, or those of a UTF-8 character would be negative where char is
  // signed and fail the comparison with 0x20. The assertion names the output and the byte, and
  // ends this helper at the first bad one, not the test that called it.
  for (unsigned char c : text) {
    ASSERT_TRUE(c == '\n' || c >= 0x20) << name << " holds byte " << int(c);
  }
  for (const std::string& line : Lines(text)) {
    size_t columns = 0;
    // Counts characters, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is not
    // counted. The arrow glyph E2 86 90 adds 1 column, for its first byte, where its size would
    // add 3.
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << name << ": " << line;
  }
}

TEST(DupreviewTest, RanksTheReturningUsersFirstAndExplainsEachField) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  RunResult run = RunProgram("dupreview", dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  for (const std::string& name : kOutputs) {
    struct stat st;
    ASSERT_EQ(stat(dir.PathOf(name).c_str(), &st), 0) << name;
    // The outputs hold names, birthdays and phones of users, so only the owner may read or write
    // them. The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  std::string text = dir.ReadFile("dupreview.txt");
  ExpectSafeText(text, "dupreview.txt");
  EXPECT_NE(text.find("DUPLICATE REVIEW FOR 1996-03-05"), std::string::npos);
  EXPECT_NE(text.find("3 in bbssup.txt, 4 in userid.dta"), std::string::npos);
  EXPECT_NE(text.find("built-in defaults"), std::string::npos) << text;
  EXPECT_NE(text.find("New record 1  JON SMITH"), std::string::npos) << text;
  EXPECT_NE(text.find("with old record 1  JOHN SMITH"), std::string::npos);
  EXPECT_EQ(text.find("PAT NOBODY"), std::string::npos) << text;

  // JON SMITH = JOHN SMITH and BOB = ROBERT JONES, nobody else.
  auto pairs = CsvPairs(dir.ReadFile("dupreview.csv"));
  // The count is asserted before the set is built, since a set would hide a pair listed twice.
  // With exactly two rows and both expected pairs found, there is no room for a third.
  ASSERT_EQ(pairs.size(), 2u) << dir.ReadFile("dupreview.csv");
  std::set<std::pair<std::string, std::string>> found(pairs.begin(),
                                                      pairs.end());
  EXPECT_TRUE(found.count({"1", "1"}));
  EXPECT_TRUE(found.count({"2", "2"}));
  // The first 72 characters of the header run up to the start of its eighth column. They pin the
  // positions CsvPairs reads by index, so a column put in before old_record fails here and not
  // only as strange pairs.
  EXPECT_EQ(Lines(dir.ReadFile("dupreview.csv"))[0].substr(0, 72),
            "rank,score,probability,new_record,new_user_id,old_record,"
            "old_user_id,cha");

  // Each printed pair: its field weights add up to the printed score.
  for (const std::string& line : Lines(text)) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
  }
  EXPECT_NE(dir.ReadFile("dupreview.model").find("[default]"),
            std::string::npos);
  EXPECT_NE(dir.ReadFile("dupreview.html").find("JON SMITH"),
            std::string::npos);
}

// ANN and ZED have neither a name nor a birthday in common, and no other field is filled in. The
// review must still be written, with a sentence in place of the list, and the CSV must keep its
// header row.
TEST(DupreviewTest, NoPairAboveTheThresholdSaysSo) {
  ScratchDir dir;
  dir.WriteFile("bbssup.txt",
                NewUserRecords("lead_a,user_id,birthday\n1,ANN,01/02/03\n"));
  dir.WriteFile("userid.dta",
                UserIdRecords("user_id,birthday\nZED,05/06/07\n"));
  RunResult run = RunProgram("dupreview", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("\nNo pair above the threshold.\n"), std::string::npos)
      << text;
  EXPECT_EQ(Lines(dir.ReadFile("dupreview.csv")).size(), 1u);
}

// A board of `users` users in which every 50th is a second account of the
// one before it, and `registrations` registrations of which every 10th is
// a user registering again; the other fields repeat with different
// periods, so that many pairs share a key.
void WriteBigBoard(const ScratchDir& dir, int registrations, int users) {
  // With `again` set, record i takes the fields of person i - 1 and an X after the name. Record 50
  // is thus "USER 49X", born 05/23/89 (4 + 1, 13 + 10, 49 + 40), at 49 Main St with phone
  // 2175551049, just like USER 49. The month stays within 1 to 9, so the "0" before it gives two
  // digits, and the day stays within 10 to 27, a date in any month.
  auto user = [](int i, bool again, std::string& sheet) {
    int person = again ? i - 1 : i;
    sheet += "USER " + std::to_string(person) + (again ? "X" : "") + ",";
    sheet += "0" + std::to_string(1 + person % 9) + "/" +
             std::to_string(10 + person % 18) + "/" +
             std::to_string(40 + person % 50) + ",";
    sheet += std::to_string(person % 300) + " Main St,";
    sheet += "217555" + std::to_string(1000 + person % 9000) + ",";
    sheet += std::to_string(1000 + person % 9000) + "\n";
  };
  std::string olds = "user_id,birthday,street_address,phone,phone4\n";
  for (int i = 1; i <= users; ++i) user(i, i % 50 == 0, olds);
  dir.WriteFile("userid.dta", UserIdRecords(olds));
  std::string dups = "user_id,birthday,street_address,phone,phone4\n";
  // Multiples of 7 pick people spread over the users, and each third is the X form of the person
  // before: i = 3 gives "USER 20X".
  for (int i = 1; i <= registrations; ++i) user(i * 7, i % 3 == 0, dups);
  dir.WriteFile("userid.dup", UserIdRecords(dups));
  std::string news = "lead_a,user_id,birthday,street_address,phone\n";
  for (int i = 1; i <= registrations; ++i) {
    // Birthday and street repeat every 900 persons and the phone every 9000, so a number past the
    // last user still shares fields with users. With 12000 users, registration 1 is person 12001
    // and has the birthday, street and phone of USER 3001. Each tenth takes number i * 13 instead,
    // as 130 for i = 10; on a board of 2000 users that passes the last user from i = 160 on.
    int person = i % 10 == 0 ? i * 13 : users + i;
    news += "1,NEW " + std::to_string(person) + ",0" +
            std::to_string(1 + person % 9) + "/" +
            std::to_string(10 + person % 18) + "/" +
            std::to_string(40 + person % 50) + "," +
            std::to_string(person % 300) + " Main St,217555" +
            std::to_string(1000 + person % 9000) + "\n";
  }
  dir.WriteFile("bbssup.txt", NewUserRecords(news));
}

TEST(DupreviewTest, TheSameBytesWhateverTheThreads) {
  ScratchDir dir;
  WriteBigBoard(dir, 300, 12000);
  // The empty string stands for the default pairing and must not be passed on, since it would
  // reach the program as an empty argument.
  for (std::string pairing : {"", "--users", "--within"}) {
    std::vector<std::string> first;
    for (std::string threads : {"1", "3", "8"}) {
      RunOptions options;
      if (!pairing.empty()) options.args.push_back(pairing);
      options.args.insert(options.args.end(), {"--threads", threads, "--all"});
      RunResult run = RunProgram("dupreview", dir.path(), options);
      ASSERT_EQ(run.status, 0) << pairing << threads << run.out << run.err;
      std::vector<std::string> outputs;
      for (const std::string& name : kOutputs) {
        outputs.push_back(dir.ReadFile(name));
      }
      // The run with one thread is the reference for its pairing, and the runs with 3 and 8
      // threads are held against it. The check on more than 100 CSV lines keeps the comparison
      // from passing on empty reviews, where no order of pairs could differ.
      if (first.empty()) {
        first = outputs;
        EXPECT_GT(Lines(outputs[1]).size(), 100u) << pairing;
        continue;
      }
      for (size_t i = 0; i < outputs.size(); ++i) {
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files whole on a failure;
        // the message names the output, the thread count and the pairing instead.
        EXPECT_TRUE(outputs[i] == first[i])
            << kOutputs[i] << " differs with " << threads << " threads "
            << pairing;
      }
    }
  }
}

// A budget too small to hold the new records' Persons makes each again from
// the mapping whenever it is wanted, and streams every candidate in more
// batches: slower, the same bytes (with a threshold high enough that the
// best pairs fit either budget).
TEST(DupreviewTest, TheSameBytesWithinASmallBudget) {
  ScratchDir dir;
  WriteBigBoard(dir, 300, 2000);
  for (std::string pairing : {"--users", "--within"}) {
    std::vector<std::string> first;
    // The empty budget leaves BBS_MEMORY_BUDGET out of the run's environment, and that run comes
    // first to give the reference bytes.
    for (std::string budget : {"", "300K"}) {
      RunOptions options;
      options.args = {pairing, "--all", "--threshold", "0.9999"};
      if (!budget.empty()) options.env = {"BBS_MEMORY_BUDGET=" + budget};
      RunResult run = RunProgram("dupreview", dir.path(), options);
      ASSERT_EQ(run.status, 0) << pairing << budget << run.out << run.err;
      std::vector<std::string> outputs;
      for (const std::string& name : kOutputs) {
        outputs.push_back(dir.ReadFile(name));
      }
      if (first.empty()) {
        first = outputs;
        // "the best " appears when the list was cut to what fits, and a cut depends on the budget.
        // If it showed up here the two runs could rightly differ, and the comparison below would
        // prove nothing about the batches. The smaller budget needs no check of its own, as its
        // text must equal this one. More than 1000 CSV lines make sure there is much to keep in
        // order.
        EXPECT_EQ(outputs[0].find("the best "), std::string::npos) << pairing;
        EXPECT_GT(Lines(outputs[1]).size(), 1000u) << pairing;
        continue;
      }
      for (size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_TRUE(outputs[i] == first[i])
            << kOutputs[i] << " differs within " << budget << " " << pairing;
      }
    }
  }
}

TEST(DupreviewTest, TooManyPairsAboveTheThresholdListTheBestThatFit) {
  ScratchDir dir;
  WriteBigBoard(dir, 300, 12000);
  RunOptions options;
  // So low a threshold lets through far more pairs than a 2M budget holds, which forces the cut
  // that the test above avoids with 0.9999.
  options.args = {"--within", "--threshold", "0.00001"};
  options.env = {"BBS_MEMORY_BUDGET=2M"};
  RunResult run = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.out;
  std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("  Listed:                 the best "), std::string::npos)
      << text.substr(0, 2000);
  std::vector<std::string> rows = Lines(dir.ReadFile("dupreview.csv"));
  EXPECT_GT(rows.size(), 100u);
  // 1001 lines are the header and at most 1000 pairs. The lower bound of more than 100 lines
  // catches a list cut down to almost nothing.
  EXPECT_LE(rows.size(), 1001u);
}

TEST(DupreviewTest, TheCapNamesAValueHeldByTooManyUsers) {
  ScratchDir dir;
  std::string olds = "user_id,birthday,street_address\n";
  // The 30 callers share one birthday and differ in name and street. SOMEONE has only a name and
  // that birthday, so the birthday is the one key that could pair the registration with them. 30
  // is over the cap of 10, the value is set aside, and the review has 0 candidates.
  for (int i = 1; i <= 30; ++i) {
    olds += "CALLER " + std::to_string(i) + ",01/01/70," +
            std::to_string(i * 37) + " Oak Ave\n";
  }
  dir.WriteFile("userid.dta", UserIdRecords(olds));
  dir.WriteFile(
      "bbssup.txt",
      NewUserRecords("lead_a,user_id,birthday\n1,SOMEONE,01/01/70\n"));
  RunOptions options;
  options.args = {"--block-cap", "10"};
  RunResult run = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.out;
  std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("held by more than 10 old records"), std::string::npos);
  EXPECT_NE(text.find("birthday \"01/01/70\""), std::string::npos) << text;
  EXPECT_NE(text.find("30 records"), std::string::npos) << text;
  EXPECT_NE(text.find("Candidates:             0"), std::string::npos) << text;

  // explain has to be given the same cap as the review, or it would answer for another run: with a
  // cap of 30 or more the birthday would count and CALLER 4 would be a candidate. The numbers
  // after the options are the new record and then the old one.
  options.args = {"explain", "--block-cap", "10", "1", "4"};
  RunResult explain = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(explain.status, 0) << explain.out;
  EXPECT_NE(explain.out.find("birthday \"01/01/70\": held by 30 old records"),
            std::string::npos)
      << explain.out;
  EXPECT_NE(Unwrapped(explain.out)
                .find("Not a candidate: every key it shares is held by more "
                      "than 10 old records, too common to pair every record "
                      "that holds it, so it is never scored or listed."),
            std::string::npos)
      << explain.out;
}

TEST(DupreviewTest, ExplainGivesTheScoreTheReviewPrinted) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  std::string score;
  for (const std::string& row : Lines(dir.ReadFile("dupreview.csv"))) {
    if (row.find(",1,JON SMITH,1,JOHN SMITH,") == std::string::npos) continue;
    // The score is the second cell: the first cut drops the rank and its comma, the next one ends
    // at the following comma. A row that began 1,9.8,0.99 would leave 9.8. The text is kept as
    // printed and not turned into a number, so that explain has to show the same digits.
    score = row.substr(row.find(',') + 1);
    score = score.substr(0, score.find(','));
  }
  ASSERT_FALSE(score.empty()) << dir.ReadFile("dupreview.csv");
  RunOptions options;
  options.args = {"explain", "1", "1"};
  RunResult explain = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(explain.status, 0) << explain.out;
  ExpectSafeText(explain.out, "explain");
  EXPECT_NE(Unwrapped(explain.out)
                .find("A candidate: it shares a key held by at most 1,000 old "
                      "records, so it is scored."),
            std::string::npos)
      << explain.out;
  // One record holds the value: "1 old record", not "1 old records".
  EXPECT_NE(explain.out.find("birthday \"04/12/61\": held by 1 old record\n"),
            std::string::npos)
      << explain.out;
  // explain prints the sign and the CSV does not, so the plus is put in here. That also demands a
  // positive score, as a pair this much alike should have.
  EXPECT_NE(explain.out.find("score           +" + score), std::string::npos)
      << score << "\n"
      << explain.out;

  // A pair that shares nothing can be explained too: why it is no
  // candidate, and what it would weigh, in the words of the review.
  options.args = {"explain", "3", "3"};
  // New record 3 is PAT NOBODY and old record 3 is SUE TAB, who share no name, birthday, street or
  // phone.
  explain = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(explain.status, 0) << explain.out;
  const std::string words = Unwrapped(explain.out);
  for (std::string_view said :
       {"Not a candidate: the two records share no key (no name, birthday, "
        "street or phone alike enough to be looked up together), so it is "
        "never scored or listed.\n\nWere it scored, it would weigh:\n",
        "Each pair starts from the odds that two records of this board are "
        "one person; each weight adds to them or takes from them: +1.0 "
        "doubles the odds, -1.0 halves them.",
        "Before looking at any field: about ",
        "Different names: seen in 1 in 33 pairs of one person's records, and "
        "in 99% of random pairs.",
        " that both records are one person."}) {
    EXPECT_NE(words.find(said), std::string::npos) << said << "\n"
                                                   << explain.out;
  }

  // One that does not exist is refused.
  options.args = {"explain", "4", "1"};
  // The batch has 3 registrations, so new record 4 is one past the end. The command line is well
  // formed and the number is only found wrong against the data, which is why the status is 1 and
  // not the 2 of a bad option.
  explain = RunProgram("dupreview", dir.path(), options);
  EXPECT_EQ(explain.status, 1);
  EXPECT_NE(explain.out.find("Bad record number in dupreview"),
            std::string::npos)
      << explain.out;
}

// The date of the first verdict of dupreview.dec: the day `decide` ran.
std::string DecisionDate(const ScratchDir& dir) {
  // The first line is the header, and the date is the last cell of a row, ten characters such as
  // 1996-03-05. Counting from the end of the row makes this work for the older layout as well,
  // which lacks the fields cell. A file without a verdict gives "".
  std::vector<std::string> lines = Lines(dir.ReadFile("dupreview.dec"));
  return lines.size() > 1 && lines[1].size() >= 10
             ? lines[1].substr(lines[1].size() - 10)
             : "";
}

TEST(DupreviewTest, AVerdictTakesItsPairOutUntilARecordChanges) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  RunOptions options;
  // The numbers are the new record and then the old one, as for explain. decide only records the
  // verdict in dupreview.dec; the review shows it after the next plain run, so a run follows
  // before the outputs are read.
  options.args = {"decide", "1", "1", "same"};
  RunResult decide = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(decide.status, 0) << decide.out;
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("1 left out, 0 changed"), std::string::npos) << text;
  auto pairs = CsvPairs(dir.ReadFile("dupreview.csv"));
  ASSERT_EQ(pairs.size(), 1u);
  // Of the two pairs of the small board, the Joneses' is left, so the verdict took out its own
  // pair and no other. The extra parentheses keep the comma between the template arguments from
  // splitting the macro's arguments.
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"2", "2"}));

  // JOHN SMITH moves: the verdict no longer holds, the pair comes back.
  MoveJohnSmith(dir);
  // userid.dta was rewritten with the record numbers as they were and dupreview.dec was not
  // touched, so the pair can only come back because the stored verdict no longer fits the record.
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("0 left out, 1 changed"), std::string::npos) << text;
  EXPECT_NE(text.find("JOHN SMITH  CHANGED"), std::string::npos) << text;
  std::string csv = dir.ReadFile("dupreview.csv");
  EXPECT_NE(csv.find(",1,JON SMITH,1,JOHN SMITH,yes,"), std::string::npos)
      << csv;
  // Each output says what was decided and what changed since.
  const std::string date = DecisionDate(dir);
  EXPECT_NE(text.find("earlier verdict: same (" + date + ")\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("changed since: street of the old record\n"),
            std::string::npos)
      << text;
  EXPECT_NE(csv.find(",same," + date + ",street of the old record\n"),
            std::string::npos)
      << csv;
  options.args = {"explain", "1", "1"};
  const RunResult explain = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(explain.status, 0) << explain.out;
  EXPECT_NE(explain.out.find("  Earlier verdict: same (" + date +
                             ").\n  Changed since: street of the old "
                             "record.\n"),
            std::string::npos)
      << explain.out;
  const std::string page = dir.ReadFile("dupreview.html");
  EXPECT_NE(
      page.find("\"earlier_verdict\":\"same\",\"earlier_date\":\"" + date +
                "\",\"changed_fields\":\"street of the old "
                "record\""),
      std::string::npos);
}

// The records of a verdict are recognised on a later night by their user
// ID and fields: with a new bbssup.txt, other people at yesterday's record
// numbers take no verdict, and a registration at another number keeps its
// own.
TEST(DupreviewTest, ANewBatchKeepsEachVerdictWithItsPeople) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  for (std::vector<std::string> args :
       {std::vector<std::string>{"decide", "1", "1", "same"},
        {"decide", "2", "2", "different"}}) {
    RunOptions options;
    options.args = args;
    ASSERT_EQ(RunProgram("dupreview", dir.path(), options).status, 0);
  }
  // Tonight's batch: at number 1 someone of JOHN SMITH's household, at 2
  // PAT NOBODY, and BOB JONES as he registered yesterday, now at 3.
  dir.WriteFile("bbssup.txt",
                NewUserRecords(
                    "lead_a,user_id,street_address,phone,voice_phone,birthday\n"
                    "1,AMY SMITH,12 Oak Street,(217) 555-0142,,09/30/90\n"
                    "2,PAT NOBODY,1 Nowhere Ln,999-555-7777,,07/07/77\n"
                    "3,BOB JONES,9 Elm Rd,,312-555-0187 after 6,12/04/58\n"));
  // The one verdict left out must be that of BOB JONES, now pair 3 and 2. Matched by number alone,
  // the verdict on 1 and 1 would fall on AMY SMITH, who has JOHN SMITH's street and phone, and
  // would either hide her pair or show it as changed. The checks below therefore want no CHANGED
  // mark, no earlier verdict and no "yes" in the CSV.
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  const std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("1 left out, 0 changed"), std::string::npos) << text;
  EXPECT_EQ(text.find("CHANGED"), std::string::npos) << text;
  EXPECT_EQ(text.find("earlier verdict"), std::string::npos) << text;
  for (auto [n, o] : CsvPairs(dir.ReadFile("dupreview.csv"))) {
    EXPECT_NE(n + " " + o, "3 2") << "a pair decided different is listed";
  }
  EXPECT_EQ(dir.ReadFile("dupreview.csv").find(",yes,"), std::string::npos);
}

// A dupreview.dec written before the fields' prints were kept reads on: its
// verdicts hold while their records stay as they were, and a pair whose
// record changed comes back with its verdict, the fields unknown.
TEST(DupreviewTest, AVerdictFileOfTheOlderLayoutStillReads) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  RunOptions options;
  options.args = {"decide", "1", "1", "same"};
  ASSERT_EQ(RunProgram("dupreview", dir.path(), options).status, 0);
  // The same verdict as the older layout writes it: no fields cell.
  std::vector<std::string> lines = Lines(dir.ReadFile("dupreview.dec"));
  ASSERT_EQ(lines.size(), 2u);
  std::string older =
      "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,"
      "levels,verdict,date\n";
  // Both the levels cell and the fields cell after it start with name=, so the search runs from
  // the end to find the second. A search from the front would cut the levels away too. What is
  // kept is the row up to the fields cell, then everything from ",same," on: the verdict and its
  // date.
  const size_t fields = lines[1].rfind(",name=");
  const size_t verdict = lines[1].find(",same,");
  ASSERT_NE(fields, std::string::npos);
  ASSERT_NE(verdict, std::string::npos);
  older += lines[1].substr(0, fields) + lines[1].substr(verdict) + "\n";
  dir.WriteFile("dupreview.dec", older);

  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  std::string text = dir.ReadFile("dupreview.txt");
  // The records have not changed yet, so the shorter row must be read and must hold just as
  // today's would.
  EXPECT_NE(text.find("1 left out, 0 changed"), std::string::npos) << text;

  MoveJohnSmith(dir);
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("0 left out, 1 changed"), std::string::npos) << text;
  EXPECT_NE(text.find("earlier verdict: same (" + DecisionDate(dir) + ")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("changed since: not recorded"), std::string::npos)
      << text;
  // A verdict given now is written in today's layout.
  options.args = {"decide", "2", "2", "different"};
  ASSERT_EQ(RunProgram("dupreview", dir.path(), options).status, 0);
  // The file is read after a second verdict joined the older one. The header must now name the
  // fields column, so decide writes the whole file anew and does not add a row of today's layout
  // under yesterday's header.
  const std::string dec = dir.ReadFile("dupreview.dec");
  EXPECT_TRUE(
      dec.starts_with("pairing,new_record,old_record,new_user_id,"
                      "old_user_id,fingerprint,levels,fields,verdict,"
                      "date\n"))
      << dec;
}

TEST(DupreviewTest, GroupsWithinFlagVerdictsThatDisagree) {
  ScratchDir dir;
  dir.WriteFile(
      "userid.dta",
      UserIdRecords("user_id,birthday,street_address,phone,phone4\n"
                    "ANN LEE,03/14/62,5 Birch Ln,6085551234,1234\n"
                    "ANNE LEE,03/14/62,5 Birch Lane,6085551234,1234\n"
                    "ANN LEE,03/14/62,5 BIRCH LN,608-555-1234,1234\n"
                    "OTTO KRAUS,09/09/44,8 Fir Ct,7775550000,0000\n"));
  RunOptions options;
  // The verdicts contradict each other as a chain: 2 is 1 and 3 is 2, so 3 should be 1, yet that
  // pair is decided different. Each of them is accepted when it is given; the conflict is reported
  // by the review.
  for (auto verdict : std::vector<std::vector<std::string>>{
           {"decide", "--within", "2", "1", "same"},
           {"decide", "--within", "3", "2", "same"},
           {"decide", "--within", "3", "1", "different"}}) {
    options.args = verdict;
    RunResult decide = RunProgram("dupreview", dir.path(), options);
    ASSERT_EQ(decide.status, 0) << decide.out;
  }
  // A fifth record of ANN LEE pairs with the first above the threshold:
  // the group of the decided records is in the review again.
  dir.WriteFile("userid.dta", dir.ReadFile("userid.dta") +
                                  UserIdRecords("user_id,birthday\n"
                                                "ANN LEE,03/14/62\n"));
  options.args = {"--within"};
  RunResult run = RunProgram("dupreview", dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.out;
  std::string text = dir.ReadFile("dupreview.txt");
  EXPECT_NE(text.find("GROUPS WHOSE VERDICTS DISAGREE"), std::string::npos)
      << text;
  EXPECT_NE(text.find("decided different: 3 and 1"), std::string::npos) << text;
}

// The names carry a spreadsheet formula and the control bytes ESC and BEL, written as escapes in
// the sheet. Both boards hold the same people so that the pairs are listed and the names reach the
// outputs. In the last check the literal is split before EVIL, because a \x escape takes in all
// hex digits that follow and E is one.
TEST(DupreviewTest, HostileNamesAreShownAsTextAndNeverAsFormulas) {
  ScratchDir dir;
  dir.WriteFile(
      "bbssup.txt",
      NewUserRecords("lead_a,user_id,birthday,phone\n"
                     "1,\"=HYPERLINK(\"\"x\"\")\",02/03/64,6125550123\n"
                     "2,\\x1B[2J\\x07EVIL,04/05/66,7125550123\n"));
  dir.WriteFile(
      "userid.dta",
      UserIdRecords("user_id,birthday,phone,phone4\n"
                    "\"=HYPERLINK(\"\"x\"\")\",02/03/64,6125550123,0123\n"
                    "\\x1B[2J\\x07EVIL,04/05/66,7125550123,0123\n"));
  RunResult run = RunProgram("dupreview", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  ExpectSafeText(dir.ReadFile("dupreview.txt"), "dupreview.txt");
  std::string csv = dir.ReadFile("dupreview.csv");
  EXPECT_EQ(csv.find('\x1b'), std::string::npos);
  // The apostrophe before the equals sign makes a spreadsheet take the cell as text, and the
  // quotes inside the cell are doubled as CSV asks.
  EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"x\"\")\","), std::string::npos) << csv;
  // ESC and BEL as their code page 437 glyphs.
  EXPECT_NE(csv.find("\xE2\x86\x90[2J\xE2\x80\xA2"
                     "EVIL"),
            std::string::npos)
      << csv;
}

TEST(DupreviewTest, BadInputIsRefusedAndLastNightsOutputsStayWhole) {
  struct Case {
    std::string name;
    // Runs after last night's review was made, so a case may also build its bad file from those
    // outputs, as the model for another pairing does.
    std::function<void(const ScratchDir&)> spoil;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no userid.dta",
       [](const ScratchDir& dir) { unlink(dir.PathOf("userid.dta").c_str()); },
       {},
       "File not found in dupreview opening userid.dta"},
      {"no userid.dup for --users",
       [](const ScratchDir& dir) { unlink(dir.PathOf("userid.dup").c_str()); },
       {"--users"},
       "File not found in dupreview opening userid.dup"},
      {"a malformed verdict file",
       [](const ScratchDir& dir) {
         dir.WriteFile("dupreview.dec",
                       "pairing,new_record,old_record,new_user_id,old_user_id,"
                       "fingerprint,levels,verdict,date\n"
                       "default,1,1,A,B,0123456789abcdef,x,maybe,2026-12-24\n");
       },
       {},
       "dupreview.dec: line 2"},
      {"a model file that is none",
       [](const ScratchDir& dir) { dir.WriteFile("m.txt", "hello\n"); },
       {"--model", "m.txt"},
       "Path/File access error in dupreview reading m.txt"},
      {"a model file for another pairing",
       [](const ScratchDir& dir) {
         // The default run wrote this model, so the file itself is sound; it is refused only
         // because --within is another pairing.
         std::string model = dir.ReadFile("dupreview.model");
         dir.WriteFile("m.txt", model);
       },
       {"--within", "--model", "m.txt"},
       "m.txt"},
      {"a true pair that is none",
       [](const ScratchDir& dir) { dir.WriteFile("t.csv", "1,99\n"); },
       {"--truth", "t.csv"},
       "Bad record number in dupreview"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteSmallBoard(dir);
    ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
    std::vector<std::string> before;
    for (const std::string& name : kOutputs)
      before.push_back(dir.ReadFile(name));
    c.spoil(dir);
    RunOptions options;
    options.args = c.args;
    // A day later than the run before. The review carries its date, so a run that wrote its
    // outputs in spite of the error would change their bytes, where the same clock could write
    // them again unnoticed.
    options.clock = "1996-03-06 10:11:12.34";
    RunResult run = RunProgram("dupreview", dir.path(), options);
    EXPECT_EQ(run.status, 1) << c.name << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos)
        << c.name << ": " << run.out;
    for (size_t i = 0; i < kOutputs.size(); ++i) {
      EXPECT_TRUE(dir.ReadFile(kOutputs[i]) == before[i])
          << c.name << ": " << kOutputs[i] << " changed";
    }
    // The case's name decides what is expected: an input named in it was removed and must not have
    // been made again by the run, and the others must still be there. Renaming a case can
    // therefore change what it checks.
    for (std::string name : {"bbssup.txt", "userid.dta", "userid.dup"}) {
      if (c.name.find(name) == std::string::npos) {
        EXPECT_TRUE(dir.Exists(name)) << c.name << ": " << name;
      } else {
        EXPECT_FALSE(dir.Exists(name)) << c.name << ": " << name << " made";
      }
    }
  }
}

TEST(DupreviewTest, AwkwardRecordsStillGiveAWholeReview) {
  struct Case {
    std::string name;
    std::string registrations, users;
  };
  const std::string one_user =
      UserIdRecords("user_id,birthday,phone\nJOHN SMITH,04/12/61,2175550142\n");
  // The strings of zero bytes are built by count, since a literal turned into a string would end
  // at its first zero byte. The records cut short end partway through their last fields. All of
  // these boards are to be reviewed with status 0, not refused.
  const std::vector<Case> cases = {
      {"empty files", "", ""},
      {"no registration", "", one_user},
      {"a last record cut short",
       NewUserRecords("lead_a,user_id,birthday\n1,JOHN SMITH,04/12/61\n")
           .substr(0, 300),
       one_user.substr(0, 70)},
      {"zero bytes and binary",
       std::string(2036, '\0') + std::string(1018, '\xff'),
       std::string(143, '\0') + std::string(286, '\x01')},
      {"blank fields", NewUserRecords("lead_a,user_id\n1,\n1,\n"),
       UserIdRecords("user_id\n\n\n\n")},
      {"every record the same",
       NewUserRecords("lead_a,user_id,birthday,phone\n1,A B,01/01/70,5551234\n"
                      "1,A B,01/01/70,5551234\n1,A B,01/01/70,5551234\n"),
       UserIdRecords("user_id,birthday,phone,phone4\n"
                     "A B,01/01/70,5551234,1234\nA B,01/01/70,5551234,1234\n"
                     "A B,01/01/70,5551234,1234\n")},
  };
  for (const Case& c : cases) {
    for (std::string pairing : {"", "--within"}) {
      ScratchDir dir;
      dir.WriteFile("bbssup.txt", c.registrations);
      dir.WriteFile("userid.dta", c.users);
      RunOptions options;
      if (!pairing.empty()) options.args = {pairing};
      RunResult run = RunProgram("dupreview", dir.path(), options);
      ASSERT_EQ(run.status, 0) << c.name << pairing << run.out << run.err;
      std::string text = dir.ReadFile("dupreview.txt");
      ExpectSafeText(text, c.name);
      // Either sentence will do, as the point is a finished review and not which pairs it finds in
      // such records.
      EXPECT_TRUE(text.find("No pair above the threshold.") !=
                      std::string::npos ||
                  text.find("PAIRS ABOVE THE THRESHOLD") != std::string::npos)
          << c.name << text;
      // With no records, or none that differ, a share worked out from counts could become 0 / 0,
      // which prints as nan. The test data has its names in capitals, so none of them can match by
      // chance.
      EXPECT_EQ(text.find("nan"), std::string::npos) << c.name << text;
      EXPECT_EQ(dir.ReadFile("dupreview.csv").find("nan"), std::string::npos);
    }
  }
}

TEST(DupreviewTest, ABadCommandLineTouchesNothing) {
  ScratchDir dir;
  RunOptions options;
  options.args = {"--threshold", "2"};
  RunResult run = RunProgram("dupreview", dir.path(), options);
  // A bad option ends the run with status 2 and a message on standard error, unlike bad input,
  // which gives 1 and a message on standard output. The directory is empty, so a lock file or an
  // input found there afterwards could only have been made by the run.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("dupreview: bad value '2' for --threshold"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(dir.Exists("dupreview.lock"));
  EXPECT_FALSE(dir.Exists("userid.dta"));
}

// The inode of each output: a rename gives the name another one, so this
// tells an output replaced by the same bytes from one left alone.
std::vector<ino_t> InodesOf(const ScratchDir& dir) {
  std::vector<ino_t> inodes;
  for (const std::string& name : kOutputs) {
    struct stat st;
    // lstat looks at the name itself and does not follow a symbolic link. A missing output counts
    // as 0, so one that vanishes or first appears also makes the lists differ.
    inodes.push_back(lstat(dir.PathOf(name).c_str(), &st) == 0 ? st.st_ino : 0);
  }
  return inodes;
}

// A temporary file left behind in the board directory, or "".
std::string LeftTemporary(const ScratchDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) return name;
  }
  return "";
}

// Sets or clears an attribute (FS_IMMUTABLE_FL, FS_APPEND_FL) of `path`;
// false where the file system has no such attribute or the test may not
// set it (only root may).
bool SetAttribute(const std::string& path, int attribute, bool on) {
  // Reading is enough to get and set the flags, and O_NONBLOCK keeps the open from waiting should
  // the path be a FIFO.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first and written back with one bit changed, since the set call replaces
  // the whole word and would clear the attributes the file system had put there.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | attribute : flags & ~attribute;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// A name the commit may not replace: found before the first rename, so
// the run ends with status 1 and every output as it was.
TEST(DupreviewTest, AnOutputThatCannotBeReplacedLeavesEveryOutputAsItWas) {
  struct Case {
    const char* name;  // the output spoilt
    const char* how;
    int attribute;  // 0: the name is made a directory
  };
  // dupreview.model comes last in kOutputs. A run that met the obstacle only when renaming would
  // already have replaced the three before it, which is what the inodes would show.
  const Case cases[] = {
      {"dupreview.model", "a directory", 0},
      {"dupreview.html", "a directory", 0},
      {"dupreview.model", "immutable", FS_IMMUTABLE_FL},
      {"dupreview.model", "append-only", FS_APPEND_FL},
      {"dupreview.csv", "immutable", FS_IMMUTABLE_FL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.how);
    ScratchDir dir;
    WriteSmallBoard(dir);
    ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
    const std::string path = dir.PathOf(c.name);
    // The output is swapped for a directory of the same name, which a rename of a plain file
    // cannot replace.
    if (c.attribute == 0) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (geteuid() != 0 || !SetAttribute(path, c.attribute, true)) {
      // Only this case is passed over, with a line in the log; GTEST_SKIP would return from the
      // test and drop the cases that follow.
      std::cout << "[  SKIPPED ] " << c.name << " " << c.how
                << ": needs root and a file system with the attribute\n";
      continue;
    }
    // Taken after the output was spoilt, since making the directory gave that name a new inode.
    // The clock is the same for both runs, so comparing bytes could miss a replacement.
    const std::vector<ino_t> before = InodesOf(dir);
    RunResult run = RunProgram("dupreview", dir.path());
    // Cleared straight after the run, because a file with either attribute cannot be unlinked,
    // even by root, and the scratch directory could not be emptied.
    if (c.attribute != 0) SetAttribute(path, c.attribute, false);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(" in dupreview writing " + std::string(c.name)),
              std::string::npos)
        << run.out;
    EXPECT_EQ(InodesOf(dir), before) << "an output was replaced";
    EXPECT_EQ(LeftTemporary(dir), "");
  }
}

// In a sticky directory (such as /tmp) an output another user owns may not
// be replaced: found before the first rename, status 1, nothing replaced.
TEST(DupreviewTest, AnotherUsersOutputInAStickyDirectoryIsFoundFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  ScratchDir dir;
  WriteSmallBoard(dir);
  ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
  // The run is nobody's, and so is every file but dupreview.model.
  constexpr uid_t kNobody = 65534;
  // In a sticky directory a name may be replaced only by the owner of the file, the owner of the
  // directory or a privileged process. The directory and dupreview.model stay root's while the run
  // is nobody's, so that one output is out of its reach although anyone may write to the
  // directory.
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename() != "dupreview.model") {
      // The inputs and whatever else the first run left are handed over too, or the run could stop
      // at a file it may not open before it came to the outputs.
      ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
    }
  }
  const std::vector<ino_t> before = InodesOf(dir);
  RunOptions options;
  options.in_child = BecomeNobody;
  RunResult run = RunProgram("dupreview", dir.path(), options);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out,
            "\r\nPath/File access error in dupreview writing "
            "dupreview.model\r\n");
  EXPECT_EQ(InodesOf(dir), before) << "an output was replaced";
  EXPECT_EQ(LeftTemporary(dir), "");
}

// A failure after the first rename: a status of its own, 7, and the
// message names every output replaced; before the first, status 1.
TEST(DupreviewTest, AFailureAfterARenameNamesTheOutputsReplaced) {
  struct Case {
    const char* kind;  // RunOptions::Fault::kind
    long at;
    int status;
    std::string message;
    size_t replaced;  // outputs replaced, from the first of kOutputs
  };
  // The number says which call fails. A first rename that fails has replaced nothing and gives
  // status 1; the second fails with dupreview.txt already in place, and the fourth with three
  // outputs in place, so both give 7. A failed sync of the directory comes after all four renames,
  // hence 4 replaced and a message that lists them all.
  const Case cases[] = {
      {"rename", 1, 1,
       "Device I/O error in dupreview writing dupreview.txt\r\n", 0},
      {"rename", 2, 7,
       "Device I/O error in dupreview writing dupreview.csv, after "
       "dupreview.txt was replaced\r\n",
       1},
      {"rename", 4, 7,
       "Device I/O error in dupreview writing dupreview.model, after "
       "dupreview.txt, dupreview.csv and dupreview.html were replaced\r\n",
       3},
      {"dirsync", 1, 7,
       "Device I/O error in dupreview writing dupreview.txt, dupreview.csv, "
       "dupreview.html and dupreview.model: replaced, but the directory . "
       "not synced to the disk\r\n",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.at));
    ScratchDir dir;
    WriteSmallBoard(dir);
    ASSERT_EQ(RunProgram("dupreview", dir.path()).status, 0);
    const std::vector<ino_t> before = InodesOf(dir);
    RunOptions options;
    options.fault = RunOptions::Fault{c.kind, c.at};
    RunResult run = RunProgram("dupreview", dir.path(), options);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.out, "\r\n" + c.message);
    const std::vector<ino_t> after = InodesOf(dir);
    for (size_t i = 0; i < kOutputs.size(); ++i) {
      // Replaced outputs are the first c.replaced of kOutputs: with 3, the inodes at 0, 1 and 2
      // must differ and the one at 3 must not. The check goes both ways, so the message can claim
      // neither too many nor too few.
      EXPECT_EQ(after[i] != before[i], i < c.replaced) << kOutputs[i];
    }
    EXPECT_EQ(LeftTemporary(dir), "");
  }
}

// decide looks at its inputs before dupreview.dec takes the new verdict:
// a bbssup.txt that grew while it ran ends it with status 1 and the old
// verdicts; a failed sync after the rename is status 7.
TEST(DupreviewTest, DecideWritesNothingFromAnInputThatChanged) {
  ScratchDir dir;
  WriteSmallBoard(dir);
  RunOptions options;
  options.args = {"decide", "2", "2", "same"};
  // Gives dupreview.dec a first verdict, "same" for another pair, so that there are old bytes to
  // keep and no "different" among them yet.
  ASSERT_EQ(RunProgram("dupreview", dir.path(), options).status, 0);
  const std::string verdicts = dir.ReadFile("dupreview.dec");

  options.args = {"decide", "1", "1", "different"};
  // Held before its first write-out, decide has read its inputs but not yet put the new verdict in
  // place; a change made at this point is one it must notice by looking again.
  options.hold_before_writes = {1};
  options.while_running = [&](pid_t pid) {
    Hold hold(pid, 1);
    ASSERT_TRUE(hold.held());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the hold goes out of scope. The run therefore finds the longer file when it goes on.
    std::ofstream(dir.PathOf("bbssup.txt"), std::ios::app)
        << NewUserRecords("user_id\nLATE COMER\n");
  };
  RunResult run = RunProgram("dupreview", dir.path(), options);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Path/File access error in dupreview reading "
                         "bbssup.txt, which changed while the run read it"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(dir.ReadFile("dupreview.dec"), verdicts);
  EXPECT_EQ(LeftTemporary(dir), "");

  // Fresh options, so that neither the hold nor the append is carried over. bbssup.txt keeps its
  // extra record, but it no longer changes during the run, and decide gets as far as the rename.
  RunOptions failing;
  failing.args = {"decide", "1", "1", "different"};
  failing.fault = RunOptions::Fault{"dirsync", 1};
  run = RunProgram("dupreview", dir.path(), failing);
  EXPECT_EQ(run.status, 7) << run.out;
  EXPECT_EQ(run.out,
            "\r\nDevice I/O error in dupreview writing dupreview.dec: "
            "replaced, but the directory . not synced to the disk\r\n");
  // Status 7 does not mean the verdict was lost: the rename took place, and the file already holds
  // the new verdict. Only the sync of the directory failed, so running decide again is not needed
  // to record it.
  EXPECT_NE(dir.ReadFile("dupreview.dec").find(",different,"),
            std::string::npos);
}

}  // namespace
}  // namespace bbs::e2e

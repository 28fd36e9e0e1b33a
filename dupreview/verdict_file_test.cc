#include "dupreview/verdict_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbsrec/record_csv.h"
#include "common/failure.h"
#include "common/replaced_file.h"
#include "common/user_id_record.h"
#include "dupreview/compare.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

using namespace std::string_literals;

// The text form of SomeLevels(). The two must be changed together, because expected lines are
// built from this string while the lines under test are built from those values.
constexpr std::string_view kLevels =
    "name=close;birthday=exact;street=blank;phone=last7;line2=blank;"
    "line4=blank";

// A fields cell, as a pair's prints give it.
std::string PrintsCell() {
  // One print is set on each side, at the two ends of the cell. The first makes the cell begin
  // "name=1a2b3c4d", and a malformed case further down cuts the cell at just those offsets.
  PairPrints prints;
  prints.fresh[0] = 0x1a2b3c4d;
  prints.old[5] = 0xfedcba98;
  return PairPrintsText(prints);
}

// The words stand in the order of the fields, with no names beside them, so a word moved here
// lands on another field. The fourth, "last7", is the phone's.
VerdictLevels SomeLevels() {
  return {"close", "exact", "blank", "last7", "blank", "blank"};
}

// The user IDs are derived from the record numbers, so Line(kDefault, 12, 7) holds "NEW 12" and
// "OLD 7". The prints are left unset, which is why lines written from it have an empty fields
// cell, seen as ",,".
VerdictLine Line(Pairing pairing, uint64_t new_record, uint64_t old_record,
                 Verdict verdict = Verdict::kSame,
                 std::string date = "2026-12-24", uint64_t fingerprint = 1) {
  VerdictLine line;
  line.key = {pairing, new_record, old_record};
  line.new_user_id = "NEW " + std::to_string(new_record);
  line.old_user_id = "OLD " + std::to_string(old_record);
  line.fingerprint = fingerprint;
  line.levels = SomeLevels();
  line.verdict = verdict;
  line.date = std::move(date);
  return line;
}

std::string FileOf(const std::vector<std::string>& lines) {
  std::string text = std::string(kVerdictHeader) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The place of the failure reading `text` as a book, or "(no failure)";
// a review's compact read of it fails in the same place.
std::string PlaceOfFailure(std::string_view text) {
  // Takes the reader as an argument, so that one body runs both parsers on the same text under the
  // same file name.
  auto place = [text](auto read) -> std::string {
    try {
      read(text, "dupreview.dec");
    } catch (const Failure& failure) {
      // A failure must also carry the general access message. Checking it here covers each
      // malformed text in these tests.
      EXPECT_EQ(failure.message, msg::kAccessError);
      return failure.place;
    }
    return "(no failure)";
  };
  // The full reader's place is what the caller gets. The compact reader is held to it, so a rule
  // added to one parser alone shows up here, for well-formed texts too.
  std::string book = place(ParseVerdictBook);
  EXPECT_EQ(place(ParseHeldVerdicts), book) << text;
  return book;
}

// User IDs a registrant may choose or a damaged file may hold.
const std::vector<std::string> kHostileIds = {
    "JOHN SMITH",
    "",
    "SMITH, JOHN",
    "\"THE\" DUDE",
    "\",\"",
    "=HYPERLINK(\"x\")",
    "+1",
    "-LEFT",
    "@HOME",
    "A=B",
    "BACK\\SLASH\\x41",
    "\\\\",
    "CR\rLF\n",
    "\r\n",
    "NUL\0INSIDE"s,
    "\0"s,
    "\x1B[2J\x1B]0;owned\x07",
    "\x80\x9A\xE1\xFF",
    "  LEADING BLANKS",
    "TAB\tTAB",
    "\x7F",
    std::string(29, '\xDB'),
    std::string(29, ','),
};

TEST(VerdictFileTest, UserIdCellsAreBbsrecDumpCells) {
  // The raw dump (bbsrec dump --raw) always quotes its cells; a verdict
  // cell is quoted only when it must be, and is otherwise the same text.
  for (const std::string& id : kHostileIds) {
    UserIdRecord record;
    // A record is a fixed block, and blanks fill it after the ID. The dumped cell must come out
    // without that padding to equal the cell made from the bare ID.
    std::fill(record.bytes.begin(), record.bytes.end(), ' ');
    std::copy(id.begin(), id.end(), record.bytes.begin());
    // The 143 bytes are a single record, so the dump is a header line and one row, which begins
    // with the record's number and length: "1,143,,".
    std::string dump = DumpCsv(std::string_view(record.bytes.data(), 143),
                               RecordKind::kUserId, nullptr, CsvText::kRaw);
    std::string row = dump.substr(dump.find('\n') + 1);
    std::string cell = UserIdCell(id);
    // A bare cell holds no quote that would need doubling, so putting quotes round it gives the
    // dump's form: JOHN SMITH becomes "JOHN SMITH" in quotes. A cell already quoted is compared as
    // it is.
    std::string quoted = cell.starts_with('"') ? cell : "\"" + cell + "\"";
    EXPECT_TRUE(row.starts_with("1,143,," + quoted + ",")) << row;
    bool must_quote = cell.find_first_of(",\"") != std::string::npos;
    EXPECT_EQ(cell.starts_with('"'), must_quote) << cell;
    // Control bytes and bytes from 0x7f up must have been escaped. The test works whether char is
    // signed or not: 0x80 is either negative and fails the lower bound, or 128 and fails the upper
    // one.
    for (char c : cell) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "in " << cell;
    }
  }
}

TEST(VerdictFileTest, HostileIdsRoundTrip) {
  VerdictBook book;
  uint64_t record = 1;
  for (const std::string& id : kHostileIds) {
    // Each ID gets record numbers of its own, since lines with an equal key would overwrite one
    // another in the book and the count below would fall short.
    VerdictLine line = Line(Pairing::kUsers, record, record + 1000);
    line.new_user_id = id;
    // Reversing the ID gives a second set of awkward texts, with quotes, backslashes and line ends
    // in other positions.
    line.old_user_id = std::string(id.rbegin(), id.rend());
    // An ID may not end in a blank: the reader refuses such a cell. Reversing "  LEADING BLANKS"
    // puts its two blanks at the end, so they are taken off before the line is written.
    while (!line.old_user_id.empty() && line.old_user_id.back() == ' ') {
      line.old_user_id.pop_back();
    }
    book[line.key] = line;
    ++record;
  }
  std::string text = VerdictBookText(book);
  // One line feed for the header and one for each verdict. An ID holding CR or LF must have them
  // escaped, or it would break its line in two and raise this count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            long(kHostileIds.size()) + 1);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  VerdictBook read = ParseVerdictBook(text, "dupreview.dec");
  ASSERT_EQ(read.size(), book.size());
  for (const auto& [key, line] : book) {
    EXPECT_EQ(read[key].new_user_id, line.new_user_id) << key.new_record;
    EXPECT_EQ(read[key].old_user_id, line.old_user_id) << key.new_record;
  }
  // Writing what was read must give the same bytes, so a book that is read and saved unchanged
  // leaves the file as it was.
  EXPECT_EQ(VerdictBookText(read), text);
}

TEST(VerdictFileTest, CellsInEveryFormBbsrecBuildAccepts) {
  struct Case {
    std::string cell;
    std::string bytes;
  };
  // Forms the reader takes though the writer need not give them: an escape for a plain character
  // (0x41 is A), lower-case hex digits (0x6a is j), and quotes round text that needs none.
  const Case cases[] = {
      {"\\x41\\x6a", "Aj"},
      {"\\\\", "\\"},
      {"\"QUOTED NEEDLESSLY\"", "QUOTED NEEDLESSLY"},
      {"\"\"", ""},
      {"=RAW", "=RAW"},
  };
  for (const Case& c : cases) {
    std::string bytes, why;
    EXPECT_TRUE(UserIdFromCell(c.cell, &bytes, &why)) << c.cell << ": " << why;
    EXPECT_EQ(bytes, c.bytes) << c.cell;
  }
}

TEST(VerdictFileTest, FieldsAreTheComparedFieldsInOrder) {
  // Stops the test when the sizes differ, because the loop indexes both lists with one counter.
  ASSERT_EQ(kVerdictFields.size(), kFields.size());
  for (size_t i = 0; i < kFields.size(); ++i) {
    EXPECT_EQ(kVerdictFields[i], FieldName(kFields[i]));
  }
  // Every level a comparison can give is one the reader takes.
  for (size_t i = 0; i < kFields.size(); ++i) {
    for (Level level : LevelsOf(kFields[i])) {
      // One field's level is changed at a time and the rest stay at known good words, so a refusal
      // points to that level.
      VerdictLevels levels = SomeLevels();
      levels[i] = std::string(LevelName(level));
      VerdictLine line = Line(Pairing::kDefault, 1, 2);
      line.levels = levels;
      // VerdictLineText() ends its line with a line feed, so none is added after it.
      std::string text =
          std::string(kVerdictHeader) + "\n" + VerdictLineText(line);
      EXPECT_EQ(PlaceOfFailure(text), "(no failure)") << text;
    }
  }
}

// Lines as written before the name's given-name-only, family-name-only
// and other-generation and the birthday's years-close were split out of
// shared-word, exact and different: every word of theirs is still a level
// of its field, and the file reads as it is.
TEST(VerdictFileTest, AFileOfTheEarlierLevelsReads) {
  const std::string text =
      std::string(kOlderVerdictHeader) +
      "\ndefault,3,17,MARY SMITH,JOHN SMITH,0123456789abcdef,"
      "name=shared-word;birthday=exact;street=exact;phone=all-digits;"
      "line2=exact;line4=exact,different,2026-12-20\n"
      "default,4,9,JOHN SMITH JR,JOHN SMITH SR,fedcba9876543210,"
      "name=exact;birthday=different;street=exact;phone=all-digits;"
      "line2=blank;line4=blank,different,2026-12-21\n";
  EXPECT_EQ(PlaceOfFailure(text), "(no failure)");
}

TEST(VerdictFileTest, WritesInKeyOrderWholeLines) {
  VerdictBook book;
  // Given out of order on purpose. Record numbers must sort as numbers, with 3 before 12 and 7
  // before 40577; sorted as text, 12 would come before 3. The pairings come out as default, users,
  // within.
  for (const VerdictLine& line :
       {Line(Pairing::kWithin, 9, 2), Line(Pairing::kDefault, 12, 40577),
        Line(Pairing::kDefault, 3, 900), Line(Pairing::kUsers, 5, 1),
        Line(Pairing::kDefault, 12, 7, Verdict::kDifferent, "2026-01-02",
             0x9f3a1c0d5e6b7a81)}) {
    book[line.key] = line;
  }
  // A fingerprint is padded to sixteen hex digits, so 1 is written 0000000000000001.
  const std::string expected = FileOf({
      "default,3,900,NEW 3,OLD 900,0000000000000001," + std::string(kLevels) +
          ",,same,2026-12-24",
      "default,12,7,NEW 12,OLD 7,9f3a1c0d5e6b7a81," + std::string(kLevels) +
          ",,different,2026-01-02",
      "default,12,40577,NEW 12,OLD 40577,0000000000000001," +
          std::string(kLevels) + ",,same,2026-12-24",
      "users,5,1,NEW 5,OLD 1,0000000000000001," + std::string(kLevels) +
          ",,same,2026-12-24",
      "within,9,2,NEW 9,OLD 2,0000000000000001," + std::string(kLevels) +
          ",,same,2026-12-24",
  });
  EXPECT_EQ(VerdictBookText(book), expected);
  // A review holds what it needs of each line, in the same order.
  const HeldVerdicts held = ParseHeldVerdicts(expected, "x");
  ASSERT_EQ(held.size(), book.size());
  auto in_book = book.begin();
  // The held list is indexed while the book is walked in key order, so this compares their order
  // as well as their contents.
  for (size_t i = 0; i < held.size(); ++i, ++in_book) {
    EXPECT_TRUE(held[i].key == in_book->first) << i;
    EXPECT_EQ(held[i].fingerprint, in_book->second.fingerprint) << i;
    EXPECT_EQ(held[i].verdict, in_book->second.verdict) << i;
  }

  ScratchDir dir;
  {
    // The inner scope ends the writer's life before the file is read back, and Commit() comes
    // before that, once the whole book is written.
    ReplacedFile out(kVerdictFileName);
    WriteVerdictBook(book, out);
    out.Commit();
  }
  EXPECT_EQ(dir.ReadFile(kVerdictFileName), expected);
  VerdictBook read = ReadVerdictBook();
  EXPECT_EQ(VerdictBookText(read), expected);

  // What a review offers for completion is the line up to its verdict.
  const VerdictLine& line = book.begin()->second;
  // The prefix stops before the comma ahead of the verdict. Adding the verdict, the date and a
  // line feed must give exactly the line the writer makes, or a completed line would not match a
  // saved one.
  EXPECT_EQ(VerdictLinePrefix(line.key, line.new_user_id, line.old_user_id,
                              line.fingerprint, line.levels, line.prints) +
                ",same,2026-12-24\n",
            VerdictLineText(line));
}

TEST(VerdictFileTest, MissingFileHoldsNoVerdicts) {
  ScratchDir dir;
  // No file means an empty book, not a failure, and the read must not leave a file behind.
  EXPECT_TRUE(ReadVerdictBook().empty());
  EXPECT_FALSE(dir.Exists(kVerdictFileName));
}

// A well-formed line, which the cases below spoil.
std::string GoodLine() {
  return "default,12,40577,JOHN SMITH,JON SMITH,9f3a1c0d5e6b7a81," +
         std::string(kLevels) + "," + PrintsCell() + ",same,2026-12-24";
}

// GoodLine() with one cell replaced.
std::string GoodLineWith(size_t cell, const std::string& value) {
  // Splitting at each comma is enough because no cell of GoodLine() is quoted or holds a comma.
  // The ten cells count from 0: 3 is the new user ID, 7 the fields cell, 9 the date. A replacement
  // with a comma in it would add a cell.
  const std::string good = GoodLine();
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t comma; (comma = good.find(',', start)) != std::string::npos;
       start = comma + 1) {
    cells.push_back(good.substr(start, comma - start));
  }
  // The loop stops at the last comma, so the date after it is added here.
  cells.push_back(good.substr(start));
  cells[cell] = value;
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + cells[i];
  return line;
}

// A text whose read fails, and where: the start of the place after
// "reading dupreview.dec: ".
struct MalformedCase {
  std::string text;
  std::string where;
};

void ExpectFailuresWhere(const std::vector<MalformedCase>& cases) {
  for (const MalformedCase& c : cases) {
    std::string place = PlaceOfFailure(c.text);
    // The closing ": " pins the whole field name, and the reason after it is left free. A text
    // that reads without failure gives "(no failure)", which fails this check too.
    EXPECT_TRUE(place.starts_with("reading dupreview.dec: " + c.where + ": "))
        << place << "\nfor\n"
        << c.text;
  }
}

// A file written before the fields' prints were kept reads on: its lines
// have no prints (empty cells when it is written again), and a line of
// either layout under the other's header is refused.
TEST(VerdictFileTest, TheOlderLayoutReads) {
  // Nine cells, where the current layout has ten: the date follows the verdict and the verdict
  // follows the levels, with no fields cell between.
  const std::string older_line =
      "default,12,40577,JOHN SMITH,JON SMITH,9f3a1c0d5e6b7a81," +
      std::string(kLevels) + ",same,2026-12-24";
  const std::string older =
      std::string(kOlderVerdictHeader) + "\n" + older_line + "\n";
  const VerdictBook book = ParseVerdictBook(older, "x");
  ASSERT_EQ(book.size(), 1u);
  const VerdictLine& line = book.begin()->second;
  EXPECT_FALSE(line.prints.has_value());
  EXPECT_EQ(line.fingerprint, 0x9f3a1c0d5e6b7a81u);
  EXPECT_EQ(line.verdict, Verdict::kSame);
  EXPECT_EQ(VerdictBookText(book),
            FileOf({"default,12,40577,JOHN SMITH,JON SMITH,9f3a1c0d5e6b7a81," +
                    std::string(kLevels) + ",,same,2026-12-24"}));
  // A review reads again, whole, the lines it asks for, of either layout.
  ScratchDir dir;
  for (const std::string& text : {older, FileOf({GoodLine(), GoodLine()})}) {
    dir.WriteFile(kVerdictFileName, text);
    std::vector<VerdictLine> again;
    FileVerdictLines()({3}, [&](const VerdictLine& l) { again.push_back(l); });
    if (text == older) {
      EXPECT_TRUE(again.empty());
      FileVerdictLines()({2},
                         [&](const VerdictLine& l) { again.push_back(l); });
      ASSERT_EQ(again.size(), 1u);
      EXPECT_FALSE(again[0].prints.has_value());
    } else {
      ASSERT_EQ(again.size(), 1u);
      ASSERT_TRUE(again[0].prints.has_value());
      EXPECT_EQ(PairPrintsText(*again[0].prints), PrintsCell());
    }
  }

  // A line of nine cells under ten columns lacks its tenth, the date; a line of ten under nine
  // runs past the date. Either way the date is named, rather than a cell whose value has shifted
  // into the wrong column.
  ExpectFailuresWhere({
      {FileOf({older_line}), "line 2, field date"},
      {std::string(kOlderVerdictHeader) + "\n" + GoodLine() + "\n",
       "line 2, field date"},
  });
}

TEST(VerdictFileTest, AMissingOrWrongHeaderFailsOnLineOne) {
  const std::string header(kVerdictHeader);
  // The failure names the first column that differs. In the third text that is "old", where
  // old_record belongs, though the header is also too short. Text after the last name, even a lone
  // carriage return, counts against the date.
  ExpectFailuresWhere({
      {"", "line 1, field pairing"},
      {GoodLine() + "\n", "line 1, field pairing"},
      {"pairing,new_record,old,new_user_id\n", "line 1, field old_record"},
      {header + ",note\n" + GoodLine() + "\n", "line 1, field date"},
      {header + "\r\n" + GoodLine() + "\n", "line 1, field date"},
  });
}

// Each cell's value checked on its own: the failure names the cell.
TEST(VerdictFileTest, ABadValueNamesItsField) {
  struct Case {
    size_t cell;
    std::string value;
  };
  // Each value breaks one rule. 99999999999999999999 is above the largest 64-bit number,
  // 18446744073709551615. An ID of 30 characters is one too long, and a closing blank is refused
  // even when escaped as \x20. Fingerprints need sixteen lower-case hex digits. "close" is a level
  // of the name but not of the birthday. The prints case replaces the eight digits after "name=",
  // offsets 5 to 12, with capitals. 2026 has no 29 February.
  const Case cases[] = {
      {1, "0"},
      {1, "012"},
      {1, "+12"},
      {2, "-1"},
      {2, ""},
      {2, "99999999999999999999"},
      {3, "BAD\\q"},
      {3, "BAD\\x4"},
      {3, "RAW\x80"},
      {3, "RAW\tTAB"},
      {3, "BLANK "},
      {3, "BLANK\\x20"},
      {3, std::string(30, 'X')},
      {4, "\"OPEN"},
      {4, "\"A\"B\""},
      {4, "MID\"QUOTE"},
      {5, "9f3a1c0d5e6b7a8"},
      {5, "9F3A1C0D5E6B7A81"},
      {5, "9f3a1c0d5e6b7a8g"},
      {6, "name=close"},
      {6,
       "birthday=exact;name=close;street=blank;phone=last7;line2=blank;"
       "line4=blank"},
      {6, std::string(kLevels) + ";extra=1"},
      {6,
       "name=Close;birthday=exact;street=blank;phone=last7;line2=blank;"
       "line4=blank"},
      {6,
       "name=;birthday=exact;street=blank;phone=last7;line2=blank;"
       "line4=blank"},
      {6,
       "name=exact;birthday=close;street=blank;phone=last7;line2=blank;"
       "line4=blank"},
      {6,
       "name=exact;birthday=exact;street=blank;phone=last8;line2=blank;"
       "line4=blank"},
      {7, "name=1a2b3c4d"},
      {7, PrintsCell() + ";more=00000000.00000000"},
      {7, PrintsCell().substr(0, PrintsCell().rfind(';'))},
      {7, "birthday" + PrintsCell().substr(4)},
      {7, PrintsCell().substr(0, 5) + "1A2B3C4D" + PrintsCell().substr(13)},
      {8, "Same"},
      {8, ""},
      {9, "2026-02-29"},
      {9, "2026-13-01"},
      {9, "2026-1-01"},
      {9, "24.12.2026"},
      {9, "0000-01-01"},
  };
  // The file's column names, indexed by the cell number of a case. Inside this test the name hides
  // the list of compared fields that an earlier test uses.
  constexpr std::string_view kFields[] = {
      "pairing",     "new_record", "old_record", "new_user_id", "old_user_id",
      "fingerprint", "levels",     "fields",     "verdict",     "date"};
  std::vector<MalformedCase> malformed;
  for (const Case& c : cases) {
    malformed.push_back({FileOf({GoodLineWith(c.cell, c.value)}),
                         "line 2, field " + std::string(kFields[c.cell])});
  }
  ExpectFailuresWhere(malformed);
}

// A line empty, cut short, run on or out of place among the others.
TEST(VerdictFileTest, ALineOfTheWrongShapeNamesWhereItGoesWrong) {
  const std::string good = GoodLine();
  // With its first cell emptied the line begins ",12,40577", which is nine characters. Cutting
  // them leaves the text from the comma before the new user ID, ready to follow another key.
  const std::string after_records = GoodLineWith(0, "").substr(9);
  // Within one file the new record must be greater than the old, so 5,9 and 5,5 both fail on
  // old_record. A line cut short names the first cell it lacks: "default,12" has two, so the third
  // is named. The last text differs from its first line in the user ID alone; the key is the same,
  // so it counts as a repeat.
  ExpectFailuresWhere({
      {FileOf({good, ""}), "line 3, field pairing"},
      {FileOf({good, GoodLineWith(0, "Default")}), "line 3, field pairing"},
      {FileOf({"within,5,9" + after_records}), "line 2, field old_record"},
      {FileOf({"within,5,5" + after_records}), "line 2, field old_record"},
      {FileOf({good + "\r"}), "line 2, field date"},
      {FileOf({good + ",extra"}), "line 2, field date"},
      {FileOf({good.substr(0, good.rfind(','))}), "line 2, field date"},
      {FileOf({"default,12"}), "line 2, field old_record"},
      {FileOf({good, GoodLineWith(3, "OTHER")}), "line 3, field new_record"},
  });
}

TEST(VerdictFileTest, WellFormedEdges) {
  const std::string good = GoodLine();
  struct Case {
    std::string text;
    size_t verdicts;
  };
  // A header with no verdicts is a whole file, with or without its line end. 2024 is a leap year,
  // so its 29 February is taken. Cutting the seven letters of "default" and putting "users" there
  // gives a second key with the same record numbers.
  const Case cases[] = {
      {std::string(kVerdictHeader) + "\n", 0},
      {std::string(kVerdictHeader), 0},
      // A hand-edited file may lack its last line end.
      {std::string(kVerdictHeader) + "\n" + good, 1},
      {FileOf({"within,9,5,A,B,0123456789abcdef," + std::string(kLevels) +
               ",,different,2024-02-29"}),
       1},
      {FileOf({good, "users" + good.substr(7)}), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceOfFailure(c.text), "(no failure)") << c.text;
    EXPECT_EQ(ParseVerdictBook(c.text, "x").size(), c.verdicts) << c.text;
  }
  // The first key given a second time is named, with its first line.
  const std::string other = "users" + good.substr(7);
  EXPECT_EQ(PlaceOfFailure(FileOf({other, good, good, other, good})),
            "reading dupreview.dec: line 4, field new_record: a second "
            "verdict on default 12 40577 (the first is on line 3)");
  // A key twice is an error in dupreview.dec, but a file to merge may hold
  // it: the merge decides.
  EXPECT_EQ(ParseVerdicts(FileOf({good, good}), "x").size(), 2u);
  // The lines stay in file order and carry their line numbers, which the merge needs to name them
  // in a conflict.
  EXPECT_EQ(ParseVerdicts(FileOf({good, good}), "x")[1].line_number, 3);
}

TEST(VerdictFileTest, MessagesShowNoRawBytes) {
  const std::string text =
      FileOf({"default,1,2,A,B,0123456789abcdef," + std::string(kLevels) +
              ",,\x1B[2Jsame,2026-12-24"});
  std::string place = PlaceOfFailure(text);
  // The message quotes the bad verdict cell with its escape byte spelled out as \x1B, so printing
  // it cannot send control codes to a terminal.
  EXPECT_NE(place.find("\\x1B[2Jsame"), std::string::npos) << place;
  // A file saved with CR LF line ends says so on its first line.
  EXPECT_EQ(PlaceOfFailure(std::string(kVerdictHeader) + "\r\n"),
            "reading dupreview.dec: line 1, field date: a carriage return "
            "(lines end with a line feed alone)");
  EXPECT_EQ(place.find('\x1B'), std::string::npos);
}

TEST(VerdictFileTest, AVerdictHoldsWhileItsFingerprintMatches) {
  VerdictBook book;
  VerdictLine held = Line(Pairing::kDefault, 12, 40577, Verdict::kSame,
                          "2026-12-20", 0x9f3a1c0d5e6b7a81);
  book[held.key] = held;
  // Starts at the local copy, so the check after the call shows that the pointer was moved to the
  // book's own line.
  const VerdictLine* line = &held;
  EXPECT_EQ(StateOf(book, held.key, 0x9f3a1c0d5e6b7a81, &line),
            VerdictState::kHolds);
  EXPECT_EQ(line, &book.at(held.key));
  // The last hex digit differs, 0 for 1, and that is enough to make the verdict stale. The pointer
  // argument may be left out.
  EXPECT_EQ(StateOf(book, held.key, 0x9f3a1c0d5e6b7a80),
            VerdictState::kChanged);
  // The same record numbers in another pairing are another pair.
  EXPECT_EQ(
      StateOf(book, {Pairing::kUsers, 12, 40577}, 0x9f3a1c0d5e6b7a81, &line),
      VerdictState::kUndecided);
  // The pointer still held the book's line from the first call, so null here shows that a pair
  // without a verdict clears it.
  EXPECT_EQ(line, nullptr);
}

TEST(VerdictFileTest, MergeRules) {
  // The book holds default 1 2 "same" of 2026-12-20 on fingerprint 1.
  struct Case {
    const char* what;
    VerdictLine incoming;
    Verdict verdict_after;
    std::string date_after;
    // How many incoming lines met each outcome. Each case merges one line, so one of the five is 1
    // and the others are 0.
    int added, unchanged, renewed, replaced, kept;
  };
  // The same verdict renews the held line only when the fingerprint differs and the date is later;
  // otherwise the held date stays. A different verdict wins when its date is the same or later,
  // and loses when it is earlier: the 20th replaces the 20th, the 19th does not.
  const Case cases[] = {
      {"a new pair", Line(Pairing::kDefault, 1, 3), Verdict::kSame,
       "2026-12-24", 1, 0, 0, 0, 0},
      {"a new pairing", Line(Pairing::kWithin, 2, 1), Verdict::kSame,
       "2026-12-24", 1, 0, 0, 0, 0},
      {"the same verdict again",
       Line(Pairing::kDefault, 1, 2, Verdict::kSame, "2026-12-24"),
       Verdict::kSame, "2026-12-20", 0, 1, 0, 0, 0},
      {"the same verdict on changed records",
       Line(Pairing::kDefault, 1, 2, Verdict::kSame, "2026-12-24", 2),
       Verdict::kSame, "2026-12-24", 0, 0, 1, 0, 0},
      {"the same verdict on older records",
       Line(Pairing::kDefault, 1, 2, Verdict::kSame, "2026-12-01", 2),
       Verdict::kSame, "2026-12-20", 0, 1, 0, 0, 0},
      {"a later other verdict",
       Line(Pairing::kDefault, 1, 2, Verdict::kDifferent, "2026-12-24"),
       Verdict::kDifferent, "2026-12-24", 0, 0, 0, 1, 0},
      {"an other verdict of the same day",
       Line(Pairing::kDefault, 1, 2, Verdict::kDifferent, "2026-12-20"),
       Verdict::kDifferent, "2026-12-20", 0, 0, 0, 1, 0},
      {"an earlier other verdict",
       Line(Pairing::kDefault, 1, 2, Verdict::kDifferent, "2026-12-19"),
       Verdict::kSame, "2026-12-20", 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because a merge changes the book it is given.
    VerdictBook book;
    VerdictLine held =
        Line(Pairing::kDefault, 1, 2, Verdict::kSame, "2026-12-20");
    book[held.key] = held;
    MergeOutcome outcome = MergeVerdicts(book, {{c.incoming, 2}}, "page.dec");
    const VerdictLine& after = book.at(c.incoming.key);
    EXPECT_EQ(after.verdict, c.verdict_after) << c.what;
    EXPECT_EQ(after.date, c.date_after) << c.what;
    EXPECT_EQ(outcome.added, c.added) << c.what;
    EXPECT_EQ(outcome.unchanged, c.unchanged) << c.what;
    EXPECT_EQ(outcome.renewed, c.renewed) << c.what;
    EXPECT_EQ(outcome.replaced, c.replaced) << c.what;
    EXPECT_EQ(outcome.kept, c.kept) << c.what;
    // Lines that disagree with the book are reported whichever side wins, so replaced and kept
    // both add a conflict.
    EXPECT_EQ(outcome.conflicts.size(), size_t(c.replaced + c.kept)) << c.what;
  }
  // The same verdict on the same records, now with the fields' prints: the
  // book's line of the older layout takes them and keeps its date.
  VerdictBook book;
  VerdictLine held =
      Line(Pairing::kDefault, 1, 2, Verdict::kSame, "2026-12-20");
  book[held.key] = held;
  VerdictLine incoming = held;
  incoming.date = "2026-12-24";
  std::string why;
  // emplace() gives the optional an empty value first, so that the parser has an object to fill.
  ASSERT_TRUE(ParsePairPrints(PrintsCell(), &incoming.prints.emplace(), &why));
  MergeOutcome outcome = MergeVerdicts(book, {{incoming, 2}}, "page.dec");
  // Counted as unchanged although the held line gains its prints, so this count alone does not
  // show that the book's text stayed the same.
  EXPECT_EQ(outcome.unchanged, 1);
  EXPECT_EQ(book.at(held.key).date, "2026-12-20");
  EXPECT_EQ(book.at(held.key).prints, incoming.prints);
}

TEST(VerdictFileTest, ConflictsAreReportedOneLineEach) {
  VerdictBook book;
  VerdictLine held =
      Line(Pairing::kDefault, 12, 40577, Verdict::kSame, "2026-12-20");
  book[held.key] = held;
  VerdictLine other =
      Line(Pairing::kDefault, 12, 40577, Verdict::kDifferent, "2026-12-24");
  // The held line says "NEW 12" for this ID, so the expected message shows that a conflict takes
  // its IDs from the incoming line. The comma makes the ID appear in quotes, as it would in a
  // cell.
  other.new_user_id = "SMITH, JOHN";
  VerdictLine fresh = Line(Pairing::kWithin, 7, 3, Verdict::kSame);
  VerdictLine fresh_again = fresh;
  fresh_again.verdict = Verdict::kDifferent;
  MergeOutcome outcome = MergeVerdicts(
      book, {{other, 2}, {fresh, 3}, {fresh_again, 4}}, "page.dec");
  ASSERT_EQ(outcome.conflicts.size(), 2u);
  EXPECT_EQ(outcome.conflicts[0],
            "Conflict on default 12 40577 (\"SMITH, JOHN\" / OLD 40577): "
            "dupreview.dec says same (2026-12-20), page.dec line 2 says "
            "different (2026-12-24); now different.");
  // A key the file gives twice: its second line meets its first.
  EXPECT_EQ(outcome.conflicts[1],
            "Conflict on within 7 3 (NEW 7 / OLD 3): page.dec line 3 says "
            "same (2026-12-24), page.dec line 4 says different (2026-12-24); "
            "now different.");
  EXPECT_EQ(book.at(fresh.key).verdict, Verdict::kDifferent);
  EXPECT_EQ(outcome.added, 1);
  EXPECT_EQ(outcome.replaced, 2);
}

}  // namespace
}  // namespace bbs

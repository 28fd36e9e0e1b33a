/*
 * Checks the dump and the build of record sheets, first as a pair and then each alone. The round
 * trips run both record kinds through both kinds of sheet text and compare the bytes. The fixed
 * sheets and messages in the later tests are needed besides, because an error made alike in both
 * directions would cancel out in a round trip. Everything happens in memory, with no file on disk.
 * Numbers such as 139, 143 and 1018 follow the record layouts, so a change of layout has to be
 * carried over here.
 */
#include "bbsrec/record_csv.h"

#include <gtest/gtest.h>

#include <string>

#include "common/code_page_437.h"

namespace bbs {
namespace {

// Blank by default, which is also what a build gives for a row that fills no field.
std::string Record(RecordKind kind, char fill = ' ') {
  return std::string(RecordLength(kind), fill);
}

// Files of both kinds that a dump must give back byte for byte.
std::vector<std::pair<std::string, std::string>> Files(RecordKind kind) {
  const size_t length = RecordLength(kind);
  std::string every_byte;
  for (int i = 0; i < 512; ++i) every_byte += char(i % 256);
  // For user-ID records 3 * 143 = 429 cuts the 512 bytes short, which still leaves every value in;
  // for new-user records 3 * 1018 = 3054 fills them up with 0xFF.
  every_byte.resize(length * 3, '\xff');
  std::string tricky = Record(kind);
  // A leading formula sign, a comma and quotes, then the bytes \x41, which look like an escape but
  // must come back as four bytes and not as an A.
  tricky.replace(0, 11, "=1,\"2\"\\x41\\");
  // Inside the user_id field of both kinds, where these signs lead nothing and need no escape.
  tricky.replace(20, 3, "- @");
  // Line ends at the very end of a record, which must be escaped so as not to break the row.
  tricky.replace(length - 3, 3, "+\r\n");
  std::string trailing = Record(kind);
  // Blanks in front of a value belong to it; only those behind it may be dropped.
  trailing.replace(2, 3, "  x");
  // In the partial of 100 blanks the cells of the last row show nothing, so the length column
  // alone brings those bytes back.
  return {
      {"empty", ""},
      {"one blank record", Record(kind)},
      {"one NUL record", Record(kind, '\0')},
      {"every byte value", every_byte},
      {"quotes, commas, backslashes, formulas", tricky},
      {"blanks before a byte", trailing},
      {"partial of 1 byte", Record(kind) + "7"},
      {"partial of 100 blanks", Record(kind, 'a') + std::string(100, ' ')},
      {"partial of all but one", Record(kind) + Record(kind, '1').substr(1)},
      {"partial cut inside NULs", std::string(length / 2, '\0')},
  };
}

// What a sheet of each kind of text may hold: UTF-8 without a control
// character for the code page, printable ASCII alone for raw bytes; line
// ends apart.
void ExpectSheetText(const std::string& csv, CsvText text,
                     const std::string& what) {
  // A failed ASSERT leaves only this function; the calling test goes on to its own comparison.
  for (std::string_view rest = csv; !rest.empty();) {
    auto c = DecodeUtf8(rest);
    ASSERT_TRUE(c) << what << ": not UTF-8 at byte "
                   << csv.size() - rest.size();
    // The bound for raw text leaves out everything from 0x7F up, and 0x7F is barred from a code
    // page sheet as well.
    bool allowed =
        c->c == '\n' || (c->c >= 0x20 && c->c != 0x7f &&
                         (text == CsvText::kCodePage437 || c->c < 0x7f));
    ASSERT_TRUE(allowed) << what << ": the character " << uint32_t(c->c)
                         << " in the sheet";
    rest.remove_prefix(c->bytes);
  }
}

constexpr CsvText kTexts[] = {CsvText::kCodePage437, CsvText::kRaw};

TEST(RecordCsvTest, DumpThenBuildGivesTheSameBytes) {
  for (CsvText text : kTexts) {
    for (RecordKind kind : {RecordKind::kNewUser, RecordKind::kUserId}) {
      for (const auto& [what, bytes] : Files(kind)) {
        std::string csv = DumpCsv(bytes, kind, nullptr, text);
        ExpectSheetText(csv, text, what);
        // Both calls need the same `text`: a "Ü" dumped for the code page would build as two bytes
        // in a raw sheet.
        EXPECT_EQ(BuildFromCsv(csv, kind, text), bytes)
            << KindName(kind) << ": " << what << "\n"
            << csv;
      }
    }
  }
}

// Every byte value, in every field of both kinds, comes back through a
// sheet of either text: one record a field and byte, the field filled
// with the byte, the rest of the record a letter.
TEST(RecordCsvTest, EveryByteInEveryFieldRoundTrips) {
  for (RecordKind kind : {RecordKind::kNewUser, RecordKind::kUserId}) {
    std::string file;
    for (const FieldLayout& field : Columns(kind)) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string record = Record(kind, 'x');
        // The letters around the field show a value that spills into its neighbours. With the byte
        // 0x20 the field is all blanks, so its cell is empty and the build has to fill it again.
        record.replace(field.offset, field.width, field.width, char(byte));
        file += record;
      }
    }
    for (CsvText text : kTexts) {
      std::string csv = DumpCsv(file, kind, nullptr, text);
      ExpectSheetText(csv, text, std::string(KindName(kind)));
      // Compared as a bool, so that a failure does not print both files, each with 256 records for
      // every field.
      EXPECT_TRUE(BuildFromCsv(csv, kind, text) == file)
          << KindName(kind) << (text == CsvText::kRaw ? ", raw" : "");
    }
  }
}

// The board's bytes as the characters they stand for, and back.
TEST(RecordCsvTest, CodePageSheetsHoldTheCharacters) {
  std::string record = Record(RecordKind::kUserId);
  record.replace(0, 10, "J\x9ARGEN \x81\x01\xE1");
  std::string csv = DumpCsv(record, RecordKind::kUserId);
  // 0x9A, 0x81 and 0xE1 turn into Ü, ü and ß, while the control byte 0x01 stays an escape.
  EXPECT_NE(csv.find("\"JÜRGEN ü\\x01ß\""), csv.npos) << csv;
  EXPECT_NE(DumpCsv(record, RecordKind::kUserId, nullptr, CsvText::kRaw)
                .find("\"J\\x9ARGEN \\x81\\x01\\xE1\""),
            csv.npos);
  EXPECT_EQ(BuildFromCsv("user_id\nJÜRGEN ü\\x01ß\n", RecordKind::kUserId),
            record);
  // Raw, the UTF-8 bytes themselves are the field.
  std::string raw = Record(RecordKind::kUserId);
  // Ü is C3 9C in UTF-8, so the six characters take seven bytes of the field.
  raw.replace(0, 7, "J\xC3\x9CRGEN");
  EXPECT_EQ(
      BuildFromCsv("user_id\nJÜRGEN\n", RecordKind::kUserId, CsvText::kRaw),
      raw);
}

TEST(RecordCsvTest, DumpShowsFieldsAndMarks) {
  std::string file = Record(RecordKind::kNewUser);
  file.replace(0, 2, "12");
  file.replace(18, 10, "JOHN SMITH");
  file += Record(RecordKind::kNewUser);  // blank: the end of the data
  // A tail of two bytes, enough for lead_a and nothing behind it.
  file += "=5";
  DumpSummary summary;
  std::string csv = DumpCsv(file, RecordKind::kNewUser, &summary);
  EXPECT_TRUE(csv.starts_with("record,length,mark,lead_a,lead_b,user_id,"))
      << csv;
  EXPECT_NE(csv.find("\n1,1018,,\"12\",\"\",\"JOHN SMITH\","), csv.npos) << csv;
  // The blank second record gets the mark, so the third shows only "partial".
  EXPECT_NE(csv.find("\n2,1018,end-of-data,\"\""), csv.npos) << csv;
  EXPECT_NE(csv.find("\n3,2,partial,\"\\x3D5\","), csv.npos) << csv;
  EXPECT_EQ(summary.records, 3u);
  EXPECT_EQ(summary.partial_length, 2u);
  EXPECT_EQ(summary.first_end_of_data, 2u);
}

TEST(RecordCsvTest, BuildFillsLeftOutColumnsAndShortValuesWithBlanks) {
  // Mixes both kinds of line end and gives the columns in another order than the record has them.
  // The row "," is a blank record, while the empty lines at the end add none; between rows of two
  // columns an empty line is an error, as a case further down shows.
  std::string built =
      BuildFromCsv("phone4,user_id\r\n1234,\"JO \"\"JJ\"\", \\\\\"\r\n,\n\n\n",
                   RecordKind::kUserId);
  std::string first = Record(RecordKind::kUserId);
  first.replace(0, 11, "JO \"JJ\", \\");
  // phone4 is the last field: 139 + 4 = 143, the record length.
  first.replace(139, 4, "1234");
  EXPECT_EQ(built, first + Record(RecordKind::kUserId));

  // With one column, an empty line is a record whose field is blank.
  std::string a = Record(RecordKind::kUserId), b = a;
  a[0] = 'A';
  b[0] = 'B';
  EXPECT_EQ(BuildFromCsv("user_id\nA\n\nB\n", RecordKind::kUserId),
            a + Record(RecordKind::kUserId) + b);
}

TEST(RecordCsvTest, MalformedSheetsNameTheLineAndTheField) {
  struct Case {
    std::string csv;
    int line;
    // A part of the message. Positions in it count characters of the cell as typed: in \x41
    // followed by U+263A the escape takes four, so the bad one is number 5.
    std::string says;
  } cases[] = {
      {"", 1, "no header row"},
      {"user_id,nickname\n", 1, "no field nickname in a user-id record"},
      {"user_id,user_id\n", 1, "user_id comes twice"},
      {"user_id,phone4\nA\n", 2, "1 cells where the header has 2"},
      {"user_id,phone4\nA,1\n\nB,2\n", 3, "1 cells where the header has 2"},
      {"record,phone4\n1,12345\n", 2, "field phone4 (width 4): 5 bytes"},
      {"phone4\n\n\n\\x4\n", 4, "field phone4 (width 4): a backslash"},
      {"phone4\n\\q\n", 2, "neither \\xHH nor \\\\"},
      {"user_id\n\"A\nB\n", 2, "never closed"},
      {"user_id\n\"A\"B\n", 2, "text after a quoted cell"},
      {"user_id\nA\"B\n", 2, "a quote inside a cell"},
      {"length\n0\n", 2, "field length: \"0\" is not a whole number"},
      {"length\n144\n", 2, "from 1 to 143"},
      {"length\nten\n", 2, "field length"},
      {"length,phone4\n100,\n,\n", 2, "only the last record may be shorter"},
      {"length,phone4\n140,12\n", 2, "field phone4 (width 4): reaches beyond"},
      {"phone4,user_id\n1,AB\xE2\x82\xAC\n", 2,
       "field user_id (width 29): the character \xE2\x82\xAC (U+20AC) at "
       "character 3 has no byte in code page 437"},
      {"user_id\n\\x41\xE2\x98\xBA\n", 2,
       "the character \xE2\x98\xBA (U+263A) at character 5 has no byte"},
      {"user_id\nJ\x9ARGEN\n", 2, "the byte \\x9A at character 2 is not UTF-8"},
      {"user_id\nAB\xC3\n", 2, "the byte \\xC3 at character 3 is not UTF-8"},
      {"user_id\n\xC3\xBC\\q\n", 2, "neither \\xHH nor \\\\ at character 2"},
  };
  for (const Case& c : cases) {
    try {
      BuildFromCsv(c.csv, RecordKind::kUserId);
      // Reached only if the build did not throw; without it a sheet wrongly accepted would pass
      // the test.
      ADD_FAILURE() << c.csv << ": no error";
    } catch (const CsvError& e) {
      EXPECT_EQ(e.line, c.line) << c.csv << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.csv << ": " << e.what();
    }
  }
}

// "userid.dta.csv" has no kind here, because taking off the ending of a sheet is left to the
// tool's KindOf. A path that ends in a slash has an empty name.
TEST(RecordCsvTest, KindComesFromTheFileName) {
  struct Case {
    const char* name;
    std::optional<RecordKind> kind;
  } cases[] = {
      {"bbssup.txt", RecordKind::kNewUser},
      {"board/BBSSUP.TXT", RecordKind::kNewUser},
      {"WgsSup.Txt", RecordKind::kNewUser},
      {"/srv/bbs/userid.dta", RecordKind::kUserId},
      {"USERID.DUP", RecordKind::kUserId},
      {"userid.dta.csv", std::nullopt},
      {"bbssup.txt/", std::nullopt},
      {"notes.txt", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KindOfFileName(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace bbs

/*
 * Checks how the column count turns into blanks and line ends, and when buffered output reaches
 * the file, by comparing the bytes found on disk. Most tests pass their writes to a helper that
 * opens, writes, closes and reads back. The others keep the report open, to look at the count, the
 * number of pwrite calls or the old content between two writes.
 */
#include "common/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_table.h"
#include "common/number_format.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Writes through a fresh report and returns what the file holds after it
// is closed.
std::string Written(auto write) {
  ScratchDir dir;
  FileTable files;
  ReportWriter& report = files.OpenForWriting("out.rpt");
  write(report);
  // Has to come before the read: up to 64 KiB wait in the writer's buffer until closing.
  files.CloseAll();
  return dir.ReadFile("out.rpt");
}

TEST(ReportWriterTest, ZoneAdvance) {
  struct Case {
    std::string before;  // written joined first
    std::string item;
    size_t blanks;
  };
  // The blanks are 14 - count % 14. "UserID" leaves the count at 6, so 8 blanks follow; 29 bytes
  // give 29 % 14 = 1, so 13. On a zone boundary (0, 14 or 28) a whole zone of 14 is written, never
  // none.
  const Case cases[] = {
      {"", "", 14},
      {"", "UserID", 8},
      {"", std::string(29, 'x'), 13},
      {"", std::string(13, 'x'), 1},
      {"", std::string(14, 'x'), 14},
      {std::string(14, 'x'), "", 14},
      // Control bytes take no column: a NUL in a 29-byte item counts 28.
      {"", std::string(28, 'x') + '\0', 14},
      {"", std::string(27, 'x') + "\0\0", 1},
      {"", "abc\r", 14},
  };
  for (const Case& c : cases) {
    std::string out =
        Written([&](ReportWriter& r) { r.Write(c.before).Zone(c.item); });
    EXPECT_EQ(out, c.before + c.item + std::string(c.blanks, ' '))
        << "item of " << c.item.size() << " bytes after " << c.before.size();
  }
}

TEST(ReportWriterTest, ColumnStop) {
  struct Case {
    size_t count;  // printable bytes already on the line
    int column;
    std::string written;
  };
  // With n bytes on the line the next one lands in column n + 1. After 9 bytes that is column 10,
  // so column 15 takes 5 blanks; after 10 bytes column 5 is already passed, so a line end and 4
  // blanks follow.
  const Case cases[] = {
      {0, 5, "    "},
      {4, 5, ""},
      {10, 5, "\r\n    "},
      {0, 1, ""},
      {3, 1, "\r\n"},
      {0, 0, ""},
      {0, -7, ""},
      {2, 0, "\r\n"},
      {14, 15, ""},
      {9, 15, "     "},
      {0, 255, std::string(254, ' ')},
  };
  for (const Case& c : cases) {
    std::string before(c.count, 'x');
    std::string out =
        Written([&](ReportWriter& r) { r.Write(before).ColumnStop(c.column); });
    EXPECT_EQ(out, before + c.written)
        << "column " << c.column << " at count " << c.count;
  }
}

TEST(ReportWriterTest, ColumnCountFollowsEveryByte) {
  struct Case {
    std::string bytes;
    int count;
  };
  // Bytes 0x80 and 0xff count as printable, so the comparison with 32 must see them as unsigned.
  // 300 bytes give 44, because the count wraps at 256.
  const Case cases[] = {
      {"abc", 3},     {std::string("\0\t\n\f\x1b", 5), 0},
      {"abc\rde", 2}, {"\x80\xff", 2},
      {"abc\r\n", 0}, {std::string(300, 'x'), 300 % 256},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    FileTable files;
    ReportWriter& report = files.OpenForWriting("out.rpt");
    report.Write(c.bytes);
    EXPECT_EQ(report.column(), c.count) << c.bytes.size() << " bytes";
  }
}

// Blanks and line ends across a write-out count as anywhere else.
TEST(ReportWriterTest, ColumnsAcrossAWriteOut) {
  // Each value moves the point where the buffer fills: 1 splits the carriage return from its line
  // feed, 3 splits "ab", 60 and 199 fall among the blanks, 200 cuts off the last blank, and 201
  // holds exactly the line end, "ab" and the 197 blanks.
  for (size_t room : {1, 2, 3, 60, 199, 200, 201}) {
    std::string fill(ReportWriter::kBufferSize - room, 'x');
    std::string out = Written([&](ReportWriter& r) {
      r.Line(fill).Write("ab").ColumnStop(200).Write("|").Zone().Line("z");
    });
    // After "ab" the count is 2, so column 200 needs 197 blanks. The bar makes the count 200, and
    // 200 % 14 = 4 leaves 10 blanks for the zone.
    std::string expected = fill + "\r\nab" + std::string(197, ' ') + "|" +
                           std::string(10, ' ') + "z\r\n";
    EXPECT_TRUE(out == expected) << room << " bytes left";
  }
}

TEST(ReportWriterTest, LineEndsAndNumbers) {
  EXPECT_EQ(Written([](ReportWriter& r) { r.Line("\f"); }), "\f\r\n");
  EXPECT_EQ(Written([](ReportWriter& r) { r.Line(NumberText(5)); }), " 5 \r\n");
  EXPECT_EQ(Written([](ReportWriter& r) { r.Line(); }), "\r\n");
  EXPECT_EQ(Written([](ReportWriter& r) { r.Write("").Write(""); }), "");
}

TEST(ReportWriterTest, WritesOutOnceForEachFullBuffer) {
  ScratchDir dir;
  FaultyOs os;
  FileTable files;
  ReportWriter& report = files.OpenForWriting("out.rpt");
  report.Write(std::string(ReportWriter::kBufferSize, 'a'));
  EXPECT_EQ(os.count(FaultyOs::kPwrite), 0) << "a full buffer waits";
  report.Write("b");
  EXPECT_EQ(os.count(FaultyOs::kPwrite), 1);
  // One byte, the "b", is already waiting. Three more buffers of bytes fill the buffer three
  // times, each fill is written out when the next byte arrives, and one byte is left for the
  // closing.
  report.Write(std::string(ReportWriter::kBufferSize * 3, 'c'));
  EXPECT_EQ(os.count(FaultyOs::kPwrite), 4);
  files.CloseAll();
  EXPECT_EQ(os.count(FaultyOs::kPwrite), 5);
  EXPECT_EQ(dir.ReadFile("out.rpt").size(), ReportWriter::kBufferSize * 4 + 1);
}

TEST(ReportWriterTest, OldReportStaysUntilTheFirstWriteOut) {
  ScratchDir dir;
  std::string old(2000, 'o');
  dir.WriteFile("out.rpt", old);
  FileTable files;
  ReportWriter& report = files.OpenForWriting("out.rpt");
  report.Write("new");
  EXPECT_EQ(dir.ReadFile("out.rpt"), old);
  // Of these bytes 65533 fit behind "new"; the next one forces the write-out, and the last three
  // stay in the buffer until closing.
  report.Write(std::string(ReportWriter::kBufferSize, 'n'));
  EXPECT_EQ(dir.ReadFile("out.rpt"),
            "new" + std::string(ReportWriter::kBufferSize - 3, 'n'));
  files.CloseAll();
  EXPECT_EQ(dir.ReadFile("out.rpt"),
            "new" + std::string(ReportWriter::kBufferSize, 'n'));
}

TEST(ReportWriterTest, ReportClosedWithoutOutputIsEmptied) {
  ScratchDir dir;
  dir.WriteFile("out.rpt", "old content\r\n");
  FileTable files;
  files.OpenForWriting("out.rpt");
  EXPECT_EQ(dir.ReadFile("out.rpt"), "old content\r\n");
  files.CloseAll();
  EXPECT_EQ(dir.ReadFile("out.rpt"), "");
}

}  // namespace
}  // namespace bbs

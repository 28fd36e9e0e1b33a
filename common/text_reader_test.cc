/*
 * Feeds small files to the reader and compares the complete list of lines or items that comes out.
 * Lines are read for as long as the reader reports more data; items are read until it fails, and
 * the failure's message becomes the last entry, so each item case also pins down where the data
 * ends. Separate tests cover a line longer than the buffer, mixed calls on one reader and read
 * errors in mid-line.
 */
#include "common/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/file_table.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

using Texts = std::vector<std::string>;

// Every line of a file holding `bytes`, read while there is more data.
Texts Lines(const std::string& bytes) {
  ScratchDir dir;
  dir.WriteFile("text.txt", bytes);
  FileTable files;
  TextReader& text = files.OpenForReading("text.txt");
  Texts lines;
  while (text.MoreData()) lines.push_back(text.ReadLine());
  return lines;
}

// The items of a file holding `bytes`, read until the reader fails; the
// failure's message closes the list.
Texts Items(const std::string& bytes) {
  ScratchDir dir;
  dir.WriteFile("board.inf", bytes);
  FileTable files;
  TextReader& text = files.OpenForReading("board.inf");
  Texts items;
  try {
    // The bound keeps a reader that never reaches its end from looping forever; the extra entry
    // then makes the comparison fail. The longest list expected below has five items before its
    // failure.
    for (int i = 0; i < 20; ++i) items.push_back(text.ReadItem());
    items.push_back("(no failure after 20 items)");
  } catch (const Failure& failure) {
    items.push_back("<" + failure.message + ">");
  }
  return items;
}

const std::string kPastEnd = "<Input past end of file>";

TEST(TextReaderTest, Lines) {
  struct Case {
    const char* what;
    std::string bytes;
    Texts lines;
  };
  const std::string x511(511, 'x');
  const std::string x600(600, 'x');
  // In "a\0b\r\0\nc" the NUL between carriage return and line feed is dropped, so both still form
  // one line end. In "a\n\rb" the carriage return follows a line feed and is kept as an ordinary
  // character. After "a\r\n" a single NUL still counts as data, which adds an empty line.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without a line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\na\r\n\r\n", {"", "a", ""}},
      {"taken as it is", "  a, \"b\"\t  \r\n", {"  a, \"b\"\t  "}},
      {"line feeds alone end nothing",
       "one\ntwo\nthree\n",
       {"one\ntwo\nthree\n"}},
      {"CR right after LF is part of the line", "a\n\rb\r\nc", {"a\n\rb", "c"}},
      {"CR alone ends a line", "a\rb\r\rc", {"a", "b", "", "c"}},
      {"NULs dropped", std::string("a\0b\r\0\nc", 7), {"ab", "c"}},
      {"a trailing NUL is more data", std::string("a\r\n\0", 4), {"a", ""}},
      {"Ctrl-Z ends the data", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z first", "\x1aone\r\n", {}},
      {"line end across two buffers", x511 + "\r\nz", {x511, "z"}},
      {"long line, Ctrl-Z in the second buffer", x600 + "\x1a\r\nz", {x600}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.what;
}

TEST(TextReaderTest, LineWithoutLimit) {
  // Longer than the 64 KiB buffer, so the line has to be put together across a refill.
  std::string long_line(100000, 'y');
  EXPECT_EQ(Lines(long_line + "\r\nend"), (Texts{long_line, "end"}));
}

TEST(TextReaderTest, ReadingALinePastTheEndFails) {
  ScratchDir dir;
  dir.WriteFile("text.txt", "only\r\n");
  FileTable files;
  TextReader& text = files.OpenForReading("text.txt");
  // The line feed is taken along with the carriage return, so nothing is left for the second call.
  EXPECT_EQ(text.ReadLine(), "only");
  try {
    text.ReadLine();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message, "Input past end of file");
    EXPECT_EQ(failure.place, "reading text.txt");
  }
}

TEST(TextReaderTest, Items) {
  struct Case {
    const char* what;
    std::string bytes;
    Texts items;  // the last is the failure that ends the reading
  };
  // A comma is consumed with the item it ends: "c," at the end of the data gives "c" and then the
  // failure, no empty item, whereas "b," before a line end gives "b" and an empty item, as the
  // line end is still there to be read. In "\"a\"b,c" the text behind the quote is left for the
  // next item. Trailing NULs or blanks are skipped before an item is looked for, so they end in
  // the failure, unlike the trailing NUL among the line cases.
  const Case cases[] = {
      {"one per line",
       "Board\r\nLine 2\r\nTown\r\nSig\r\n",
       {"Board", "Line 2", "Town", "Sig", kPastEnd}},
      {"a comma splits a line",
       "Springfield, IL 62701\r\nSig\r\n",
       {"Springfield", "IL 62701", "Sig", kPastEnd}},
      {"quotes keep commas",
       "\"Springfield, IL 62701\"\r\nSig\r\n",
       {"Springfield, IL 62701", "Sig", kPastEnd}},
      {"quotes keep line ends and blanks",
       "\"  two\r\nlines \"\r\nnext",
       {"  two\r\nlines ", "next", kPastEnd}},
      {"blanks before a quote skipped", "   \"a\"", {"a", kPastEnd}},
      {"blanks then a comma after the quote",
       "\"a\"   ,b",
       {"a", "b", kPastEnd}},
      {"other text after the quote", "\"a\"b,c", {"a", "b", "c", kPastEnd}},
      {"line feed after the quote starts the next item",
       "\"a\"\nb\r\n",
       {"a", "b", kPastEnd}},
      {"no closing quote", "\"abc, def\r\n", {"abc, def\r\n", kPastEnd}},
      {"quote inside an unquoted item", "a\"b\"c\r\n", {"a\"b\"c", kPastEnd}},
      {"trimming", " \t a b \t  \r\n", {"a b \t", kPastEnd}},
      {"empty line", "\r\nx", {"", "x", kPastEnd}},
      {"line of blanks", "    \r\nx", {"", "x", kPastEnd}},
      {"empty item after the quote's line end",
       "\"a\"\r\n\r\nb",
       {"a", "", "b", kPastEnd}},
      {"commas", "a,,b,\r\nc,", {"a", "", "b", "", "c", kPastEnd}},
      {"line feeds left out", "a\nb\nc\n", {"abc", kPastEnd}},
      {"CR after LF neither ends nor stays",
       "a\n\rb\r\nc",
       {"ab", "c", kPastEnd}},
      {"NULs dropped", std::string("a\0b\r\n\0\0", 7), {"ab", kPastEnd}},
      {"Ctrl-Z ends the data", "a\r\nb\x1a\r\nc\r\n", {"a", "b", kPastEnd}},
      {"empty file", "", {kPastEnd}},
      {"blanks only", "   ", {kPastEnd}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.bytes), c.items) << c.what;
}

TEST(TextReaderTest, MoreDataConsumesNothing) {
  ScratchDir dir;
  dir.WriteFile("text.txt", "a,b");
  FileTable files;
  TextReader& text = files.OpenForReading("text.txt");
  EXPECT_TRUE(text.MoreData());
  EXPECT_TRUE(text.MoreData());
  EXPECT_EQ(text.ReadItem(), "a");
  // Items and lines share one position: the item took its comma along, so the line starts at "b".
  EXPECT_EQ(text.ReadLine(), "b");
  EXPECT_FALSE(text.MoreData());
}

TEST(TextReaderTest, RefusedReads) {
  struct Case {
    int err;
    const char* message;
  };
  const Case cases[] = {
      {EIO, "Device I/O error"},
      {EAGAIN, "Permission denied"},
      {EBADF, "Path/File access error"},
  };
  // Every error number gets a fresh directory, file table and fault, so no case sees the reader
  // that an earlier one left failed.
  for (const Case& c : cases) {
    ScratchDir dir;
    // The file is 88 bytes longer than the buffer and has no line end. The first read comes back
    // full, so the reader must ask again, and the error strikes in the middle of a line; what was
    // gathered of it is not returned.
    dir.WriteFile("text.txt", std::string(TextReader::kBufferSize + 88, 'x'));
    FileTable files;
    TextReader& text = files.OpenForReading("text.txt");
    FaultyOs os;
    os.FailNth(FaultyOs::kPread, 2, c.err);  // the second buffer
    try {
      text.ReadLine();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message, c.message);
      EXPECT_EQ(failure.place, "reading text.txt");
    }
  }
}

}  // namespace
}  // namespace bbs

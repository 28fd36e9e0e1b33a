/*
 * Checks reads through a RecordMap against real files in a scratch directory, comparing each image
 * with bytes recomputed from a known pattern. A map borrows its RecordFile, so it is declared
 * after the file table and destroyed before it.
 */
#include "common/record_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/file_table.h"
#include "testing/failure_of.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

constexpr int kLength = 143;

// A byte depends only on its position, so a shorter pattern is a prefix of a longer one. As 143 %
// 26 is 13, record 1 starts with 'A' and record 2 with 'N', which shows up a read of the
// neighbour.
std::string Pattern(size_t size) {
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) bytes[i] = char('A' + i % 26);
  return bytes;
}

TEST(RecordMapTest, ReadsRecordsWithinTheMappedSize) {
  struct Case {
    const char* what;
    size_t file_size;
    size_t mapped;  // the size given to the map
    long record;
    size_t obtained;
  };
  // In the grown file the map ends at 5 * 143 + 7 = 722 and record 6 starts at 715, so 7 bytes
  // come through though the file holds more. Size 0 is never mapped and goes through
  // RecordFile::Read.
  const Case cases[] = {
      {"first record", 10 * kLength, 10 * kLength, 1, kLength},
      {"last whole record", 10 * kLength, 10 * kLength, 10, kLength},
      {"partial last record", 9 * kLength + 20, 9 * kLength + 20, 10, 20},
      {"beyond the end", 10 * kLength, 10 * kLength, 11, 0},
      {"the file grew after the size was taken", 10 * kLength, 5 * kLength + 7,
       6, 7},
      {"empty", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string content = Pattern(c.file_size);
    dir.WriteFile("users.dta", content);
    FileTable files;
    RecordFile& file = files.OpenRecord("users.dta", kLength);
    RecordMap map(file, off_t(c.mapped));
    std::string image(kLength, '?');
    map.Read(c.record, image);
    size_t start = size_t(c.record - 1) * kLength;
    // substr throws for a start past the end, so a case may start at most exactly there, as record
    // 11 does at 1430.
    EXPECT_EQ(image.substr(0, c.obtained), content.substr(start, c.obtained));
    EXPECT_EQ(image.substr(c.obtained),
              std::string(kLength - c.obtained, '\0'));
  }
}

TEST(RecordMapTest, RefusesBadNumbersAndLengths) {
  ScratchDir dir;
  dir.WriteFile("users.dta", Pattern(kLength));
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", kLength);
  RecordMap map(file, kLength);
  std::string image(kLength, '\0');
  std::string too_long(kLength + 1, '\0');
  EXPECT_EQ(FailureOf([&] { map.Read(0, image); }), "Bad record number");
  EXPECT_EQ(FailureOf([&] { map.Read(1, too_long); }), "Bad record length");
}

// Another program cuts the file short while the run reads it: a record
// on a page that is gone ends the run with a message, not SIGBUS, and
// the next map still works.
TEST(RecordMapTest, FileCutShortIsAFailureNotACrash) {
  ScratchDir dir;
  const size_t records = 200;  // several pages
  dir.WriteFile("users.dta", Pattern(records * kLength));
  FileTable files;
  RecordFile& file = files.OpenRecord("users.dta", kLength);
  std::string image(kLength, '\0');
  {
    // The inner scope ends this map first, so the next one must install the SIGBUS handler anew.
    RecordMap map(file, off_t(records * kLength));
    map.Read(records, image);
    ASSERT_EQ(::truncate(dir.PathOf("users.dta").c_str(), 3 * kLength), 0);
    map.Read(2, image);  // its page is still in the file
    EXPECT_EQ(image, Pattern(2 * kLength).substr(kLength));
    try {
      // The copy faults, and the watch then reports the change ahead of a device error.
      map.Read(long(records), image);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message, "Path/File access error");
      EXPECT_EQ(failure.place,
                "reading users.dta, which changed while the run read it");
    }
  }
  RecordMap again(file, 3 * kLength);
  again.Read(3, image);
  EXPECT_EQ(image, Pattern(3 * kLength).substr(2 * kLength));
}

}  // namespace
}  // namespace bbs

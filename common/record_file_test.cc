#include "common/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/file_table.h"
#include "testing/failure_of.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

constexpr int kLength = 1018;
constexpr size_t kImage = 1015;

// A file of `size` bytes in which byte i holds 'A' + i % 26.
std::string Pattern(size_t size) {
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) bytes[i] = char('A' + i % 26);
  return bytes;
}

TEST(RecordFileTest, ReadsRecordsByNumber) {
  struct Case {
    const char* what;
    size_t file_size;
    long record;
    size_t obtained;  // bytes from the file; the rest of the image is zero
  };
  const Case cases[] = {
      {"whole record", 2 * kLength, 2, kImage},
      {"wholly beyond the end", 2 * kLength, 3, 0},
      {"far beyond the end", 2 * kLength, 1000, 0},
      {"last part of 10 bytes", 2 * kLength + 10, 3, 10},
      {"last part one short of the image", 2 * kLength + 1014, 3, 1014},
      {"last part of 1015 bytes fills the image", 2 * kLength + 1015, 3,
       kImage},
      {"last part of 1016 bytes", 2 * kLength + 1016, 3, kImage},
      {"last part of 1017 bytes", 2 * kLength + 1017, 3, kImage},
      {"empty file", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string content = Pattern(c.file_size);
    dir.WriteFile("records.dat", content);
    FileTable files;
    RecordFile& file = files.OpenRecord("records.dat", kLength);
    EXPECT_FALSE(file.eof()) << "after opening";

    std::string image(kImage, '?');
    EXPECT_EQ(file.Read(c.record, image), c.obtained);
    if (c.obtained > 0) {
      size_t start = size_t(c.record - 1) * kLength;
      EXPECT_EQ(image.substr(0, c.obtained), content.substr(start, c.obtained));
    }
    EXPECT_EQ(image.substr(c.obtained), std::string(kImage - c.obtained, '\0'));
    EXPECT_EQ(file.eof(), c.obtained < kImage);

    files.CloseAll();
    EXPECT_EQ(dir.ReadFile("records.dat"), content) << "the file changed";
  }
}

TEST(RecordFileTest, FullReadClearsTheEndOfFileIndication) {
  ScratchDir dir;
  dir.WriteFile("records.dat", Pattern(2 * kLength));
  FileTable files;
  RecordFile& file = files.OpenRecord("records.dat", kLength);
  std::string image(kImage, '\0');
  file.Read(3, image);
  EXPECT_TRUE(file.eof());
  file.Read(1, image);
  EXPECT_FALSE(file.eof());
}

TEST(RecordFileTest, RefusesBadNumbersAndLengths) {
  ScratchDir dir;
  dir.WriteFile("records.dat", Pattern(kLength));
  FileTable files;
  RecordFile& file = files.OpenRecord("records.dat", kLength);
  std::string image(kImage, '\0');
  std::string too_long(kLength + 1, '\0');
  std::string exact(kLength, '\0');
  EXPECT_EQ(FailureOf([&] { file.Read(0, image); }), "Bad record number");
  EXPECT_EQ(FailureOf([&] { file.Read(-1, image); }), "Bad record number");
  EXPECT_EQ(FailureOf([&] { file.Read(1, too_long); }), "Bad record length");
  EXPECT_EQ(file.Read(1, exact), size_t(kLength));
}

// A walk from record 1 reads a block of records with each system call; a
// block of one record reads every record with a call of its own.
TEST(RecordFileTest, WalkReadsOneBlockPerCall) {
  struct Case {
    size_t block_records;
    int reads;  // for a walk over 10 whole records and one of 10 bytes
  };
  const Case cases[] = {
      // A read that comes up short is followed by one that finds the end;
      // the partial last record is read afresh.
      {1, 10 + 2},
      {4, 2 + 2 + 2},  // blocks of records 1, 5 and 9, then record 11
      {100, 2 + 2},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string content = Pattern(10 * kLength + 10);
    dir.WriteFile("records.dat", content);
    FileTable files;
    RecordFile& file = files.OpenRecord("records.dat", kLength);
    file.set_block_records(c.block_records);
    FaultyOs os;
    std::string image(kImage, '\0');
    for (long n = 1; file.Read(n, image) == kImage; ++n) {
      EXPECT_EQ(image, content.substr(size_t(n - 1) * kLength, kImage));
    }
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(image.substr(0, 10), content.substr(10 * kLength));
    EXPECT_EQ(os.count(FaultyOs::kPread), c.reads)
        << c.block_records << " records a block";
  }
}

// A record the last block held only in part is read afresh, so a file that
// grew meanwhile is read as it is now.
TEST(RecordFileTest, PartOfARecordIsReadAgain) {
  ScratchDir dir;
  std::string content = Pattern(3 * kLength);
  dir.WriteFile("records.dat", content.substr(0, kLength + 100));
  FileTable files;
  RecordFile& file = files.OpenRecord("records.dat", kLength);
  std::string image(kImage, '\0');
  EXPECT_EQ(file.Read(2, image), 100u);
  dir.WriteFile("records.dat", content);
  EXPECT_EQ(file.Read(2, image), kImage);
  EXPECT_EQ(image, content.substr(kLength, kImage));
  EXPECT_FALSE(file.eof());
}

TEST(RecordFileTest, MissingFileIsCreatedEmpty) {
  ScratchDir dir;
  FileTable files;
  RecordFile& file = files.OpenRecord("missing.dat", 143);
  EXPECT_TRUE(dir.Exists("missing.dat"));
  EXPECT_FALSE(file.eof());
  std::string image(143, 'x');
  EXPECT_EQ(file.Read(1, image), 0u);
  EXPECT_EQ(image, std::string(143, '\0'));
  EXPECT_TRUE(file.eof());
  files.CloseAll();
  EXPECT_EQ(dir.ReadFile("missing.dat"), "");
}

// What the watch makes of a change time that moved with the link count:
// the name removed or another file renamed over it leave the bytes and are
// no change; a rewrite first, whose times were then put back, is one,
// unless it wrote the bytes that were there.
TEST(RecordFileTest, ALinkCountChangeIsForgivenOnlyWithTheSameBytes) {
  struct Case {
    const char* what;
    const char* rewrite;  // written over the first bytes; nullptr for none
    bool rename_over;     // else the name is removed
    bool changed;
  };
  const Case cases[] = {
      {"removed", nullptr, false, false},
      {"renamed over", nullptr, true, false},
      {"rewritten, times put back, removed", "XYZ", false, true},
      {"rewritten, times put back, renamed over", "XYZ", true, true},
      {"the same bytes written, times put back, removed", "ABC", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.WriteFile("in.dat", Pattern(3 * kLength));
    const struct timespec old[2] = {{820454400, 0}, {820454400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.PathOf("in.dat").c_str(), old, 0), 0);
    FileTable files;
    RecordFile& file = files.OpenRecord("in.dat", kLength);
    EXPECT_FALSE(file.ChangedSinceOpening());
    if (c.rewrite != nullptr) {
      int fd = ::open(dir.PathOf("in.dat").c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, c.rewrite, 3, 0), 3);
      ::close(fd);
      ASSERT_EQ(::utimensat(AT_FDCWD, dir.PathOf("in.dat").c_str(), old, 0), 0);
    }
    if (c.rename_over) {
      dir.WriteFile("new.dat", "other");
      ASSERT_EQ(
          ::rename(dir.PathOf("new.dat").c_str(), dir.PathOf("in.dat").c_str()),
          0);
    } else {
      ASSERT_EQ(::unlink(dir.PathOf("in.dat").c_str()), 0);
    }
    EXPECT_EQ(file.ChangedSinceOpening(), c.changed);
    // Asked again at the same change time, the answer stands.
    EXPECT_EQ(file.ChangedSinceOpening(), c.changed);
    if (c.changed) {
      EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "Path/File access error");
    } else {
      files.CloseAll();
    }
  }
}

}  // namespace
}  // namespace bbs

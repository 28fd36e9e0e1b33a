/*
 * Checks the whole-file read against real files, directories and pipes, and against an injected
 * read error. Failures are compared as message and place together, so a right message with the
 * wrong place also fails the test.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/failure.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// The failure a read ends with, as "message / place".
std::string FailureReading(const std::string& path, bool missing_ok) {
  try {
    ReadTextFile(path, missing_ok);
  } catch (const Failure& failure) {
    return failure.message + " / " + failure.place;
  }
  return "(no failure)";
}

TEST(TextFileTest, ReadsTheWholeFileAcrossItsChunks) {
  ScratchDir dir;
  // Takes three full 64 KiB chunks and a rest of 8 KiB + 7 bytes. The NUL in front and the line
  // feed at the end must come through unchanged.
  std::string bytes(200 * 1024 + 7, 'x');
  bytes[0] = '\0';
  bytes.back() = '\n';
  dir.WriteFile("big", bytes);
  EXPECT_EQ(ReadTextFile("big", false), bytes);
  dir.WriteFile("empty", "");
  EXPECT_EQ(ReadTextFile("empty", false), "");
}

TEST(TextFileTest, AMissingFileIsNothingOnlyWhenThatIsAllowed) {
  ScratchDir dir;
  EXPECT_EQ(ReadTextFile("gone", true), std::nullopt);
  EXPECT_EQ(FailureReading("gone", false), "File not found / opening gone");
}

// A directory or a pipe is refused, and the pipe without waiting for a
// writer.
TEST(TextFileTest, OnlyARegularFileIsRead) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // `missing_ok` is true here to show that it excuses only a missing name, not one of the wrong
  // kind.
  EXPECT_EQ(FailureReading("sub", true),
            "Path/File access error / opening sub");
  EXPECT_EQ(FailureReading("pipe", true), "Device unavailable / opening pipe");
}

TEST(TextFileTest, AFailedReadNamesTheFile) {
  ScratchDir dir;
  dir.WriteFile("f", "text");
  FaultyOs faulty;
  // The open has succeeded by then, so the place must say "reading", not "opening".
  faulty.FailNth(FaultyOs::kPread, 1, EIO);
  EXPECT_EQ(FailureReading("f", false), "Device I/O error / reading f");
}

}  // namespace
}  // namespace bbs

#include "common/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/failure.h"
#include "testing/failure_of.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Opens `name` in `role` with a fresh table and returns the failure's
// message, or "(no failure)".
std::string OpenFailure(Role role, const std::string& name) {
  FileTable files;
  return FailureOf([&] {
    switch (role) {
      case Role::kReading:
        files.OpenForReading(name);
        break;
      case Role::kRecord:
        files.OpenRecord(name, 10);
        break;
      case Role::kWriting:
        files.OpenForWriting(name);
        break;
      case Role::kAppending:
        files.OpenForAppending(name);
        break;
    }
  });
}

constexpr Role kCreatingRoles[] = {Role::kWriting, Role::kAppending,
                                   Role::kRecord};

// Makes `path` refuse writing even to root: the immutable attribute.
// Returns false where the file system has no such attribute.
bool MakeImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// A read-only file that stays read-only for root too, removed again with
// the scratch directory.
class ReadOnlyFile {
 public:
  ReadOnlyFile(const ScratchDir& dir, const std::string& name,
               const std::string& bytes)
      : path_(dir.PathOf(name)) {
    dir.WriteFile(name, bytes);
    ::chmod(path_.c_str(), 0444);
    real_ = ::geteuid() != 0 || MakeImmutable(path_, true);
  }
  ~ReadOnlyFile() { MakeImmutable(path_, false); }
  bool real() const { return real_; }

 private:
  std::string path_;
  bool real_;
};

TEST(OpenTest, MissingFiles) {
  ScratchDir dir;
  for (Role role : kCreatingRoles) {
    std::string name = "new" + std::to_string(int(role));
    EXPECT_EQ(OpenFailure(role, name), "(no failure)");
    EXPECT_TRUE(dir.Exists(name)) << "created";
    EXPECT_EQ(dir.ReadFile(name), "");
  }
}

TEST(OpenTest, MissingDirectoriesAreMissingPaths) {
  ScratchDir dir;
  dir.WriteFile("plain", "a file, not a directory");
  for (Role role : kCreatingRoles) {
    EXPECT_EQ(OpenFailure(role, "nodir/x.rpt"), "Path not found");
    EXPECT_EQ(OpenFailure(role, "plain/x.rpt"), "Path not found");
    EXPECT_EQ(OpenFailure(role, "nodir/deeper/x.rpt"), "Path not found");
  }
  EXPECT_FALSE(dir.Exists("nodir"));
}

TEST(OpenTest, ReadingNeverCreates) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.PathOf("sub"));
  EXPECT_EQ(OpenFailure(Role::kReading, "board.inf"), "File not found");
  EXPECT_EQ(OpenFailure(Role::kReading, "nodir/board.inf"), "Path not found");
  EXPECT_EQ(OpenFailure(Role::kReading, "sub"), "Path/File access error");
  EXPECT_FALSE(dir.Exists("board.inf"));
  EXPECT_FALSE(dir.Exists("nodir"));

  // Refusals of no other kind read as a missing file.
  dir.WriteFile("board.inf", "x");
  FaultyOs os;
  os.FailNth(FaultyOs::kOpen, 1, EMFILE);
  EXPECT_EQ(OpenFailure(Role::kReading, "board.inf"), "File not found");
  os.FailNth(FaultyOs::kOpen, 1, EACCES);
  EXPECT_EQ(OpenFailure(Role::kReading, "board.inf"), "Path/File access error");
}

TEST(OpenTest, FileOpenForReadingIsNotToBeWritten) {
  ScratchDir dir;
  dir.WriteFile("letter.txt", "x");
  FileTable files;
  files.OpenForReading("letter.txt");
  EXPECT_EQ(FailureOf([&] { files.OpenForAppending("LETTER.TXT"); }),
            "File already open");
  EXPECT_EQ(FailureOf([&] { files.OpenForReading("letter.txt"); }),
            "(no failure)");
}

TEST(OpenTest, DirectoryOfTheNameIsAnAccessError) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.PathOf("x.rpt"));
  for (Role role : kCreatingRoles) {
    EXPECT_EQ(OpenFailure(role, "x.rpt"), "Path/File access error");
  }
}

TEST(OpenTest, ReadOnlyFileIsReadButNeverWritten) {
  ScratchDir dir;
  ReadOnlyFile file(dir, "ro.dat", "0123456789");
  if (!file.real()) GTEST_SKIP() << "no way to make a file read-only for root";
  EXPECT_EQ(OpenFailure(Role::kWriting, "ro.dat"), "Path/File access error");
  EXPECT_EQ(OpenFailure(Role::kAppending, "ro.dat"), "Path/File access error");

  FileTable files;
  RecordFile& record = files.OpenRecord("ro.dat", 10);
  std::string image(10, '\0');
  EXPECT_EQ(record.Read(1, image), 10u);
  EXPECT_EQ(image, "0123456789");
}

TEST(OpenTest, RefusalsSortedByRole) {
  struct Case {
    const char* what;
    FaultyOs::Call call;
    int nth;
    int err;
    Role role;
    const char* message;
  };
  // Calls in order: the lookup of the name (stat), the open, then the
  // fstat of the opened file; creating a missing file adds a parent stat,
  // the creating open and its close.
  const Case cases[] = {
      {"no descriptor left", FaultyOs::kOpen, 1, EMFILE, Role::kWriting,
       "Too many files"},
      {"no descriptor left", FaultyOs::kOpen, 1, EMFILE, Role::kAppending,
       "Path/File access error"},
      {"no descriptor left", FaultyOs::kOpen, 1, EMFILE, Role::kRecord,
       "Path/File access error"},
      {"system file table full", FaultyOs::kOpen, 1, ENFILE, Role::kWriting,
       "Too many files"},
      {"held by another program", FaultyOs::kOpen, 1, ETXTBSY, Role::kWriting,
       "Permission denied"},
      {"write-protected disk", FaultyOs::kOpen, 1, EROFS, Role::kWriting,
       "Permission denied"},
      {"write-protected disk, creating", FaultyOs::kOpen, 2, EROFS,
       Role::kAppending, "Permission denied"},
      {"write-protected disk, creating", FaultyOs::kOpen, 2, EROFS,
       Role::kRecord, "Permission denied"},
      {"disk error", FaultyOs::kOpen, 1, EIO, Role::kWriting,
       "Device I/O error"},
      {"disk error", FaultyOs::kOpen, 1, EIO, Role::kRecord,
       "Device I/O error"},
      {"no disk in the drive", FaultyOs::kOpen, 1, ENOMEDIUM, Role::kRecord,
       "Disk not ready"},
      {"unreadable medium", FaultyOs::kOpen, 1, EMEDIUMTYPE, Role::kRecord,
       "Disk-media error"},
      {"out of memory", FaultyOs::kOpen, 1, ENOMEM, Role::kRecord,
       "Out of memory"},
      {"no room for a new entry", FaultyOs::kOpen, 2, ENOSPC, Role::kWriting,
       "Too many files"},
      {"no room for a new entry", FaultyOs::kOpen, 2, ENOSPC, Role::kAppending,
       "Too many files"},
      {"no room for a new entry", FaultyOs::kOpen, 2, EDQUOT, Role::kRecord,
       "Too many files"},
      {"no descriptor for creating", FaultyOs::kOpen, 2, EMFILE, Role::kWriting,
       "Too many files"},
      {"no descriptor for creating", FaultyOs::kOpen, 2, EMFILE,
       Role::kAppending, "Path/File access error"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    FaultyOs os;
    os.FailNth(c.call, c.nth, c.err);
    EXPECT_EQ(OpenFailure(c.role, "file.dat"), c.message)
        << c.what << ", role " << int(c.role);
  }
}

TEST(OpenTest, AppendingNeedsReadAccessToo) {
  // Write access alone would be granted: the file is closed again and the
  // opening fails.
  ScratchDir dir;
  dir.WriteFile("log.txt", "kept");
  FaultyOs os;
  os.FailNth(FaultyOs::kOpen, 1, EACCES);
  EXPECT_EQ(OpenFailure(Role::kAppending, "log.txt"), "Path/File access error");
  EXPECT_EQ(os.count(FaultyOs::kOpen), 2);
  EXPECT_EQ(os.count(FaultyOs::kClose), 1);
  EXPECT_EQ(dir.ReadFile("log.txt"), "kept");
}

TEST(OpenTest, RecordFileFallsBackToLesserAccess) {
  ScratchDir dir;
  dir.WriteFile("in.dat", "abc");
  FaultyOs os;
  os.FailNth(FaultyOs::kOpen, 1, EROFS);  // read and write refused
  FileTable files;
  RecordFile& file = files.OpenRecord("in.dat", 3);
  std::string image(3, '\0');
  // Write access alone was granted: a read is then refused.
  EXPECT_EQ(os.count(FaultyOs::kOpen), 2);
  EXPECT_EQ(FailureOf([&] { file.Read(1, image); }), "Path/File access error");
}

TEST(OpenTest, DevicesAreNotDiskFiles) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0600), 0);
  ::symlink("/dev/null", dir.PathOf("null").c_str());
  for (Role role : kCreatingRoles) {
    EXPECT_EQ(OpenFailure(role, "pipe"), "Device unavailable");
    EXPECT_EQ(OpenFailure(role, "null"), "Device unavailable");
  }
}

TEST(OpenTest, BadNames) {
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"", "Bad file name or number"},
      {"a*b", "Bad file name"},
      {"a?b", "Bad file name"},
      {"a\"b", "Bad file name"},
      {"a+b", "Bad file name"},
      {"a,b", "Bad file name"},
      {"ab:c", "Bad file name"},
      {"ab:", "Bad file name"},
      {"a;b", "Bad file name"},
      {"a<b", "Bad file name"},
      {"a=b", "Bad file name"},
      {"a>b", "Bad file name"},
      {"a[b", "Bad file name"},
      {"a]b", "Bad file name"},
      {"a|b", "Bad file name"},
      {"a\tb", "Bad file name"},
      {std::string("a\0b", 3), "Bad file name"},
      {"c:x:y", "Bad file name"},
      {"KYBD:", "Device unavailable"},
      {"scrn:", "Device unavailable"},
      {"CONS:", "Device unavailable"},
      {"COM1:", "Device unavailable"},
      {"COM2:x", "Device unavailable"},
      {"LPT1:", "Device unavailable"},
      {"LPT2:", "Device unavailable"},
      {"LPT3:", "Device unavailable"},
      {"PIPE:", "Device unavailable"},
      {"q:\\x.rpt", "Device unavailable"},  // a drive with no directory
      {"COM3:", "Bad file name"},
      {"with blank.rpt", "(no failure)"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    for (Role role : kCreatingRoles) {
      EXPECT_EQ(OpenFailure(role, c.name), c.message)
          << "\"" << c.name << "\" role " << int(role);
    }
  }
}

TEST(OpenTest, RecordLengthOutOfRange) {
  ScratchDir dir;
  for (int length : {0, -1, 32768}) {
    FileTable files;
    EXPECT_EQ(FailureOf([&] { files.OpenRecord("r.dat", length); }),
              "Illegal function call")
        << length;
  }
  FileTable files;
  files.OpenRecord("r.dat", 32767);
  files.OpenRecord("r1.dat", 1);
}

TEST(OpenTest, FileAlreadyOpenWhateverItsSpelling) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.PathOf("sub"));
  dir.WriteFile("in.dat", "x");
  ::symlink("out.rpt", dir.PathOf("link.rpt").c_str());
  ::link(dir.PathOf("in.dat").c_str(), dir.PathOf("hard.dat").c_str());
  struct Case {
    const char* first;
    bool first_is_record;
    const char* second;
  };
  const Case cases[] = {
      {"out.rpt", false, "out.rpt"},        {"out.rpt", false, "./out.rpt"},
      {"out.rpt", false, "sub/../out.rpt"}, {"out.rpt", false, "link.rpt"},
      {"out.rpt", false, "OUT.RPT"},        {"in.dat", true, "in.dat"},
      {"in.dat", true, "hard.dat"},
  };
  for (const Case& c : cases) {
    FileTable files;
    if (c.first_is_record) {
      files.OpenRecord(c.first, 1);
    } else {
      files.OpenForWriting(c.first);
    }
    EXPECT_EQ(FailureOf([&] { files.OpenForWriting(c.second); }),
              "File already open")
        << c.second;
    EXPECT_EQ(FailureOf([&] { files.OpenForAppending(c.second); }),
              "File already open")
        << c.second;
    // A file to be read may be opened beside other readers only.
    const char* beside =
        c.first_is_record ? "(no failure)" : "File already open";
    EXPECT_EQ(FailureOf([&] { files.OpenRecord(c.second, 1); }), beside)
        << c.second;
    EXPECT_EQ(FailureOf([&] { files.OpenForReading(c.second); }), beside)
        << c.second;
  }
}

TEST(OpenTest, NamesIgnoreCaseWhereTheExactNameIsAbsent) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.PathOf("ZARA6/Sub"));
  dir.WriteFile("ZARA6/Sub/BBSSUP.TXT", "0123456789");
  dir.WriteFile("Twice.dat", "a");
  dir.WriteFile("TWICE.DAT", "b");
  {
    FileTable files;
    RecordFile& file = files.OpenRecord("zara6\\sub\\bbssup.txt", 10);
    std::string image(10, '\0');
    EXPECT_EQ(file.Read(1, image), 10u);
  }
  {
    // A new file keeps the name as given, in the directory found.
    FileTable files;
    files.OpenForWriting("zara6/sub/newusr.rpt").Write("x");
    files.CloseAll();
    EXPECT_EQ(dir.ReadFile("ZARA6/Sub/newusr.rpt"), "x");
  }
  {
    // Two entries match: neither is taken, and the name stands as given.
    FileTable files;
    files.OpenForWriting("twice.dat").Write("c");
    files.CloseAll();
    EXPECT_EQ(dir.ReadFile("twice.dat"), "c");
    EXPECT_EQ(dir.ReadFile("Twice.dat"), "a");
    EXPECT_EQ(dir.ReadFile("TWICE.DAT"), "b");
  }
}

TEST(AppendTest, StartsAtTheFirstCtrlZOfTheLastBytes) {
  struct Case {
    const char* what;
    std::string old;
    std::string expected;  // after appending "NEW"
  };
  std::string plain(300, 'p');
  std::string far_z = std::string(100, 'a') + '\x1a' + std::string(199, 'b');
  std::string near_z =
      std::string(200, 'a') + '\x1a' + "bcdefg" + '\x1a' + std::string(10, 'h');
  const Case cases[] = {
      {"no Ctrl-Z", plain, plain + "NEW"},
      {"only one more than 128 bytes before the end", far_z, far_z + "NEW"},
      {"two within the last 128 bytes", near_z,
       std::string(200, 'a') + "NEWdefg\x1a" + std::string(10, 'h')},
      {"Ctrl-Z exactly 128 bytes before the end",
       std::string(72, 'a') + '\x1a' + std::string(127, 'b'),
       std::string(72, 'a') + "NEW" + std::string(125, 'b')},
      {"Ctrl-Z 129 bytes before the end",
       std::string(71, 'a') + '\x1a' + std::string(128, 'b'),
       std::string(71, 'a') + '\x1a' + std::string(128, 'b') + "NEW"},
      {"short file that is one Ctrl-Z", "\x1a", "NEW"},
      {"empty file", "", "NEW"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.WriteFile("log.txt", c.old);
    FileTable files;
    files.OpenForAppending("log.txt").Write("NEW");
    files.CloseAll();
    EXPECT_EQ(dir.ReadFile("log.txt"), c.expected) << c.what;
  }
}

TEST(AppendTest, OverwritesFromTheCtrlZWithoutShortening) {
  // 1000 bytes with Ctrl-Z at 950 and 990: 20 bytes go to 950..969 and the
  // old bytes from 970 on remain, the Ctrl-Z at 990 included.
  std::string old(1000, 'o');
  old[950] = '\x1a';
  old[990] = '\x1a';
  ScratchDir dir;
  dir.WriteFile("log.txt", old);
  FileTable files;
  files.OpenForAppending("log.txt").Write(std::string(20, 'n'));
  files.CloseAll();
  std::string expected = old;
  expected.replace(950, 20, std::string(20, 'n'));
  EXPECT_EQ(dir.ReadFile("log.txt"), expected);
}

TEST(AppendTest, MissingFileIsCreated) {
  ScratchDir dir;
  FileTable files;
  files.OpenForAppending("log.txt").Line("first");
  files.CloseAll();
  EXPECT_EQ(dir.ReadFile("log.txt"), "first\r\n");
}

// Lines of varied length, so a write-out seldom ends on a line end.
std::string NumberedLine(int i) {
  return "row " + std::string(size_t(i % 7), '-') + std::to_string(i) + "\r\n";
}

// The part of `text` up to the end of its last whole line within the first
// `held` bytes.
std::string WholeLinesOf(const std::string& text, size_t held) {
  size_t end = text.rfind("\r\n", held < 2 ? 0 : held - 2);
  return end == std::string::npos || held < 2 ? "" : text.substr(0, end + 2);
}

TEST(WriteTest, FailedWriteOutIsCutBackToItsLastWholeLine) {
  struct Case {
    const char* what;
    int err;  // 0: the write stores fewer bytes than asked
    const char* message;
  };
  const Case cases[] = {
      {"full disk", ENOSPC, "Disk full"},
      {"file size limit", EFBIG, "Disk full"},
      {"quota", EDQUOT, "Disk full"},
      {"short write", 0, "Disk full"},
      {"disk error", EIO, "Device I/O error"},
      {"held by another program", EAGAIN, "Permission denied"},
      {"refused", EBADF, "Path/File access error"},
  };
  constexpr size_t kStored = 100;  // of a short write
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FaultyOs os;
    FileTable files;
    ReportWriter& first = files.OpenForWriting("a.rpt");
    ReportWriter& second = files.OpenForWriting("b.rpt");
    second.Line("kept");
    std::string text;
    int i = 0;
    while (os.count(FaultyOs::kPwrite) == 0) {  // up to write-out 1
      text += NumberedLine(++i);
      first.Write(NumberedLine(i));
    }
    size_t held = ReportWriter::kBufferSize;
    if (c.err == 0) {
      os.ShortWriteNth(1, kStored);
      held += kStored;
    } else {
      os.FailNth(FaultyOs::kPwrite, 1, c.err);
    }
    std::string message = FailureOf([&] {
      for (;;) {
        text += NumberedLine(++i);
        first.Write(NumberedLine(i));
      }
    });
    EXPECT_EQ(message, c.message);
    int writes = os.count(FaultyOs::kPwrite);
    files.CloseAll();
    // Only the other file is written at closing.
    EXPECT_EQ(os.count(FaultyOs::kPwrite), writes + 1);
    EXPECT_EQ(dir.ReadFile("b.rpt"), "kept\r\n");
    std::string a = dir.ReadFile("a.rpt");
    EXPECT_TRUE(a.ends_with("\r\n")) << a.size();
    // What the disk took of the failed write-out, as far as it holds whole
    // lines, stays.
    EXPECT_EQ(a, WholeLinesOf(text, held));
  }
}

// An appended file is left as it was, or as it was up to its append
// position with whole new lines after it; bytes written over a Ctrl-Z end
// mark are put back when no whole line got in.
TEST(WriteTest, FailedWriteOutNeverCutsWhatAnAppendedFileHeld) {
  struct Case {
    const char* what;
    const char* old;  // the file before, ending inside a line or not
    size_t stored;    // of the failed write-out; ~0 for none
    const char* after;
  };
  const Case cases[] = {
      {"nothing stored", "old\r\npartial", ~size_t(0), "old\r\npartial"},
      {"no whole line stored", "old\r\npartial", 3, "old\r\npartial"},
      {"a whole line stored", "old\r\n", 9, "old\r\nnew one\r\n"},
      {"nothing stored over a Ctrl-Z", "old\r\n\x1a-----------------",
       ~size_t(0), "old\r\n\x1a-----------------"},
      {"part of a line over a Ctrl-Z", "old\r\n\x1a-----------------", 2,
       "old\r\n\x1a-----------------"},
      {"a whole line over part of a Ctrl-Z end", "old\r\n\x1a-----------------",
       12, "old\r\nnew one\r\n"},
      {"a whole line beyond a Ctrl-Z end", "old\r\n\x1a--", 12,
       "old\r\nnew one\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.WriteFile("log.txt", c.old);
    FaultyOs os;
    FileTable files;
    ReportWriter& log = files.OpenForAppending("log.txt");
    log.Line("new one").Line("new two");
    if (c.stored == ~size_t(0)) {
      os.FailNth(FaultyOs::kPwrite, 1, ENOSPC);
    } else {
      os.ShortWriteNth(1, c.stored);
    }
    EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "Disk full");
    files.CloseAll();
    EXPECT_EQ(dir.ReadFile("log.txt"), c.after);
  }
}

TEST(WriteTest, FailedCutBackIsAFailureOfItsOwnAtClosing) {
  ScratchDir dir;
  FaultyOs os;
  FileTable files;
  ReportWriter& report = files.OpenForWriting("a.rpt");
  report.Line("whole").Write("half");
  files.WriteOutAll();  // the emptying, then "whole\r\nhalf"
  report.Line(" of a line");
  os.FailNth(FaultyOs::kPwrite, 1, EIO);
  os.FailNth(FaultyOs::kFtruncate, 1, EIO);
  EXPECT_EQ(FailureOf([&] { files.WriteOutAll(); }), "Device I/O error");
  EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "Device I/O error");
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(dir.ReadFile("a.rpt"), "whole\r\nhalf");
}

TEST(CloseTest, ClosingTwiceOrWithNothingOpenDoesNothing) {
  ScratchDir dir;
  FileTable files;
  files.CloseAll();
  ReportWriter& report = files.OpenForWriting("a.rpt");
  report.Line("once");
  files.Close(report);
  files.Close(report);
  files.CloseAll();
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(dir.ReadFile("a.rpt"), "once\r\n");
}

TEST(CloseTest, FailedCloseStillReleasesTheFile) {
  ScratchDir dir;
  FaultyOs os;
  FileTable files;
  files.OpenForWriting("a.rpt").Line("x");
  files.OpenForWriting("b.rpt").Line("y");
  os.FailNth(FaultyOs::kClose, 1, EIO);
  EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), "Device I/O error");
  EXPECT_FALSE(files.empty());
  files.CloseAll();
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(dir.ReadFile("b.rpt"), "y\r\n");
}

// A file kept in whole blocks holds whole blocks after what it held,
// however the run ends: a block begun is not written at closing, and what an
// earlier write-out stored of it is taken back; a failed write-out cuts the
// file back to its last whole block.
TEST(BlocksTest, OnlyWholeBlocksStay) {
  // A block of two lines, so that whole lines are not whole blocks.
  const std::string line(500, 'b');
  const std::string block = line + "\r\n" + line + "\r\n";
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a failed write-out" : "closed with a block begun");
    ScratchDir dir;
    dir.WriteFile("letters", "old\r\n");
    FaultyOs os;
    FileTable files;
    ReportWriter& letters = files.OpenForAppending("letters");
    letters.KeepWholeBlocks();
    int blocks = 0;
    // Whole blocks beyond one write-out, then a block begun that the
    // second write-out stores part of.
    while (os.count(FaultyOs::kPwrite) == 0) {
      letters.Line(line);
      letters.Line(line);
      letters.EndBlock();
      ++blocks;
    }
    if (fails) os.ShortWriteNth(1, 800);  // the next write-out
    std::string message = FailureOf([&] {
      while (os.count(FaultyOs::kPwrite) < 2) letters.Line("a block begun");
    });
    EXPECT_EQ(message, fails ? "Disk full" : "(no failure)");
    EXPECT_GE(os.count(FaultyOs::kPwrite), 2);
    files.CloseAll();
    // The whole blocks of what the disk took: all of them, or those within
    // the first write-out and the 800 bytes of the second.
    const size_t held =
        fails ? 5 + ReportWriter::kBufferSize + 800 : ~size_t(0);
    std::string whole = "old\r\n";
    for (int i = 0; i < blocks && whole.size() + block.size() <= held; ++i) {
      whole += block;
    }
    EXPECT_EQ(dir.ReadFile("letters"), whole);
  }
}

// A file written after another has it written out and synced before each
// of its own write-outs; once the leader fails, the file is cut back to
// what it held at the leader's last good write-out and receives nothing
// more, and only the leader's failure is told.
TEST(LeaderTest, FollowerReachesTheDiskAfterItsLeader) {
  struct Case {
    const char* what;
    FaultyOs::Call call;  // the leader's call that fails; kCallKinds: none
    int err;
    const char* message;
  };
  const Case cases[] = {
      {"no failure", FaultyOs::kCallKinds, 0, "(no failure)"},
      {"the leader's write-out fails", FaultyOs::kPwrite, ENOSPC, "Disk full"},
      {"the leader's sync fails", FaultyOs::kFsync, EIO, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FaultyOs os;
    FileTable files;
    ReportWriter& list = files.OpenForAppending("list");
    ReportWriter& letters = files.OpenForAppending("letters");
    letters.KeepWholeBlocks();
    letters.WriteOutAfter(list);
    // One list line and one letter a user, until the letters' first
    // write-out; the leader's write-out is the first write of all.
    int users = 0;
    std::string message = FailureOf([&] {
      if (c.call != FaultyOs::kCallKinds) os.FailNth(c.call, 1, c.err);
      while (os.count(FaultyOs::kPwrite) < 2) {
        list.Line("user " + std::to_string(++users));
        letters.Line(std::string(2000, 'x'));
        letters.EndBlock();
      }
    });
    EXPECT_EQ(message, c.message);
    if (c.call == FaultyOs::kCallKinds) {
      EXPECT_EQ(os.count(FaultyOs::kFsync), 1) << "the leader was not synced";
      EXPECT_NE(dir.ReadFile("list"), "") << "the letters went first";
    } else {
      EXPECT_EQ(dir.ReadFile("letters"), "") << "letters without the list";
    }
    int writes = os.count(FaultyOs::kPwrite);
    std::string closing = "(no failure)";
    while (!files.empty()) {
      std::string failure = FailureOf([&] { files.CloseAll(); });
      if (failure != "(no failure)") closing = failure;
    }
    EXPECT_EQ(closing, "(no failure)");
    if (c.call != FaultyOs::kCallKinds) {
      EXPECT_EQ(os.count(FaultyOs::kPwrite), writes) << "written after all";
      EXPECT_EQ(dir.ReadFile("letters"), "");
    }
  }
}

}  // namespace
}  // namespace bbs

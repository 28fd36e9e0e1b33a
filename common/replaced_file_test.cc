#include "common/replaced_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "common/failure.h"
#include "common/program.h"
#include "testing/failure_of.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// The names in the current directory: a temporary file left behind shows.
std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

std::string FirstTemporaryName(const std::string& name) {
  return "." + name + "." + std::to_string(::getpid()) + ".1.tmp";
}

TEST(ReplacedFileTest, CommitReplacesTheFileWithPrivateMode) {
  ScratchDir dir;
  dir.WriteFile("out.txt", "last night\n");
  ::chmod("out.txt", 0644);
  {
    ReplacedFile out("out.txt");
    out.Write("tonight ");
    out.Write("complete\n");
    EXPECT_EQ(dir.ReadFile("out.txt"), "last night\n");
    EXPECT_TRUE(dir.Exists(out.temporary_path()));
    out.Commit();
  }
  EXPECT_EQ(dir.ReadFile("out.txt"), "tonight complete\n");
  EXPECT_EQ(ModeOf("out.txt") & 07777, 0600u);
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
}

TEST(ReplacedFileTest, UncommittedLeavesTheOldFileAndNoTemporary) {
  ScratchDir dir;
  dir.WriteFile("out.txt", "last night\n");
  // Destroyed as a failure unwinds the run, with more than one buffer
  // already written out.
  EXPECT_EQ(FailureOf([] {
              ReplacedFile out("out.txt");
              out.Write(std::string(3 * ReplacedFile::kBufferSize, 'x'));
              Fail(msg::kDiskFull, "writing out.txt");
            }),
            msg::kDiskFull);
  EXPECT_EQ(dir.ReadFile("out.txt"), "last night\n");
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
  // Never committed and the file did not exist: it still does not.
  { ReplacedFile other("new.txt"); }
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
}

TEST(ReplacedFileTest, StreamsThroughTheBufferByteForByte) {
  ScratchDir dir;
  FaultyOs faulty;
  std::string expected;
  {
    ReplacedFile out("big.csv");
    // Pieces of odd sizes straddle the buffer's end; one is larger than
    // the buffer.
    for (int i = 0; i < 20000; ++i) {
      std::string piece = std::to_string(i) + std::string(size_t(i % 13), 'a');
      if (i == 777) piece = std::string(ReplacedFile::kBufferSize + 5, 'b');
      piece += '\n';
      out.Write(piece);
      expected += piece;
    }
    EXPECT_EQ(out.size(), expected.size());
    out.Commit();
  }
  EXPECT_EQ(dir.ReadFile("big.csv"), expected);
  // Written out a buffer at a time, not a piece at a time.
  EXPECT_LE(faulty.count(FaultyOs::kPwrite),
            int(expected.size() / ReplacedFile::kBufferSize) + 2);
}

// A run ended by a break or a kill signal while it streams an output: the
// output's next write-out ends it, and the unwinding leaves last night's
// file whole and no temporary file.
TEST(ReplacedFileTest, ABreakOrKillSignalKeepsLastNightsFile) {
  static int signal_sent;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    dir.WriteFile("out.csv", "last night\n");
    signal_sent = signal;
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    std::FILE* capture = std::tmpfile();  // "*Break*" is shown there
    ::dup2(::fileno(capture), STDOUT_FILENO);
    int status = RunProgram("test", [](FileTable&) {
      ReplacedFile out("out.csv");
      out.Write(std::string(ReplacedFile::kBufferSize, 'x'));
      ::raise(signal_sent);
      out.Write(std::string(ReplacedFile::kBufferSize, 'y'));
      out.Commit();
    });
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::fclose(capture);
    // A break's status is the program end's to decide; a kill signal's is
    // 128 + N.
    if (signal != SIGINT) {
      EXPECT_EQ(status, 128 + signal);
    }
    EXPECT_EQ(dir.ReadFile("out.csv"), "last night\n") << signal;
    EXPECT_EQ(Names(), std::set<std::string>{"out.csv"}) << signal;
  }
}

TEST(ReplacedFileTest, ShortWritesAreCompleted) {
  ScratchDir dir;
  FaultyOs faulty;
  faulty.ShortWriteNth(1, 10);
  std::string bytes(ReplacedFile::kBufferSize + 100, 'z');
  {
    ReplacedFile out("out.txt");
    out.Write(bytes);
    out.Commit();
  }
  EXPECT_EQ(dir.ReadFile("out.txt"), bytes);
}

TEST(ReplacedFileTest, FailuresKeepLastNightsFileWhole) {
  struct Case {
    FaultyOs::Call call;
    int nth;
    int err;
    std::string_view message;
  };
  const Case cases[] = {
      {FaultyOs::kOpen, 1, EACCES, msg::kAccessError},
      {FaultyOs::kOpen, 1, EROFS, msg::kPermissionDenied},
      {FaultyOs::kOpen, 1, EMFILE, msg::kTooManyFiles},
      {FaultyOs::kPwrite, 1, ENOSPC, msg::kDiskFull},
      {FaultyOs::kPwrite, 2, EFBIG, msg::kDiskFull},
      {FaultyOs::kPwrite, 3, EIO, msg::kDeviceIoError},
      {FaultyOs::kFsync, 1, EIO, msg::kDeviceIoError},
      {FaultyOs::kFsync, 1, ENOSPC, msg::kDiskFull},
      {FaultyOs::kClose, 1, EDQUOT, msg::kDiskFull},
      {FaultyOs::kRename, 1, EACCES, msg::kAccessError},
      {FaultyOs::kRename, 1, EBUSY, msg::kPermissionDenied},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.WriteFile("out.txt", "last night\n");
    std::string message;
    {
      FaultyOs faulty;
      faulty.FailNth(c.call, c.nth, c.err);
      message = FailureOf([] {
        ReplacedFile out("out.txt");
        out.Write(std::string(2 * ReplacedFile::kBufferSize + 1, 'n'));
        out.Commit();
      });
    }
    EXPECT_EQ(message, c.message) << "call " << c.call << " errno " << c.err;
    EXPECT_EQ(dir.ReadFile("out.txt"), "last night\n") << "call " << c.call;
    EXPECT_EQ(Names(), std::set<std::string>{"out.txt"}) << "call " << c.call;
  }
}

TEST(ReplacedFileTest, FailuresNameTheOutput) {
  ScratchDir dir;
  FaultyOs faulty;
  faulty.FailNth(FaultyOs::kPwrite, 1, ENOSPC);
  try {
    ReplacedFile out("dupreview.csv");
    out.Write("x");
    out.Commit();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.place, "writing dupreview.csv");
  }
  EXPECT_EQ(FailureOf([] { ReplacedFile out("no/such/dir/out.txt"); }),
            msg::kPathNotFound);
}

TEST(ReplacedFileTest, SetCommitsOnlyWhenEveryFileIsComplete) {
  ScratchDir dir;
  dir.WriteFile("a.txt", "old a\n");
  dir.WriteFile("b.txt", "old b\n");
  {
    FaultyOs faulty;
    // The second file's sync fails: the first is complete but must not
    // replace its old file either.
    faulty.FailNth(FaultyOs::kFsync, 2, EIO);
    EXPECT_EQ(FailureOf([] {
                ReplacedFile a("a.txt"), b("b.txt");
                a.Write("new a\n");
                b.Write("new b\n");
                CommitTogether({&a, &b});
              }),
              msg::kDeviceIoError);
  }
  EXPECT_EQ(dir.ReadFile("a.txt"), "old a\n");
  EXPECT_EQ(dir.ReadFile("b.txt"), "old b\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt"}));

  {
    ReplacedFile a("a.txt"), b("b.txt");
    a.Write("new a\n");
    b.Write("new b\n");
    CommitTogether({&a, &b});
  }
  EXPECT_EQ(dir.ReadFile("a.txt"), "new a\n");
  EXPECT_EQ(dir.ReadFile("b.txt"), "new b\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST(ReplacedFileTest, LinksAreNeverFollowed) {
  ScratchDir dir;
  dir.WriteFile("elsewhere", "not to be touched\n");
  // A link planted at the temporary file's name is passed over, not
  // written through.
  ASSERT_EQ(::symlink("elsewhere", FirstTemporaryName("out.txt").c_str()), 0);
  // A link at the output's name is replaced, not its target.
  ASSERT_EQ(::symlink("elsewhere", "out.txt"), 0);
  {
    ReplacedFile out("out.txt");
    EXPECT_NE(out.temporary_path(), FirstTemporaryName("out.txt"));
    out.Write("new\n");
    out.Commit();
  }
  EXPECT_EQ(dir.ReadFile("elsewhere"), "not to be touched\n");
  EXPECT_TRUE(S_ISREG(ModeOf("out.txt")));
  EXPECT_EQ(dir.ReadFile("out.txt"), "new\n");
}

// Three files committed together, the Nth rename or the directory's sync
// failing: before the first rename every old file stays and the failure is
// a plain one; after it the failure says so and names the files replaced.
TEST(ReplacedFileTest, APartCommittedSetNamesTheFilesReplaced) {
  struct Case {
    FaultyOs::Call call;
    int nth;
    bool after_replacing;
    std::string place;
    size_t replaced;  // of a.txt, b.txt, c.txt, from the first
  };
  const Case cases[] = {
      {FaultyOs::kRename, 1, false, "writing a.txt", 0},
      {FaultyOs::kRename, 2, true, "writing b.txt, after a.txt was replaced",
       1},
      {FaultyOs::kRename, 3, true,
       "writing c.txt, after a.txt and b.txt were replaced", 2},
      // The files' own syncs come first: the fourth is the directory's.
      {FaultyOs::kFsync, 4, true,
       "writing a.txt, b.txt and c.txt: replaced, but the directory . not "
       "synced to the disk",
       3},
      // The directory is opened for its sync before the first rename.
      {FaultyOs::kOpen, 4, false, "writing a.txt", 0},
      {FaultyOs::kLstatx, 1, false, "writing a.txt", 0},
      {FaultyOs::kAccess, 1, false, "writing a.txt", 0},
  };
  const std::string names[] = {"a.txt", "b.txt", "c.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE("call " + std::to_string(c.call) + " #" +
                 std::to_string(c.nth));
    ScratchDir dir;
    for (const std::string& name : names) dir.WriteFile(name, "old\n");
    std::optional<Failure> failure;
    try {
      FaultyOs faulty;
      faulty.FailNth(c.call, c.nth, EIO);
      ReplacedFile a("a.txt"), b("b.txt"), file_c("c.txt");
      for (ReplacedFile* file : {&a, &b, &file_c}) file->Write("new\n");
      CommitTogether({&a, &b, &file_c});
    } catch (const Failure& caught) {
      failure = caught;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, msg::kDeviceIoError);
    EXPECT_EQ(failure->place, c.place);
    EXPECT_EQ(failure->after_replacing, c.after_replacing);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(dir.ReadFile(names[i]), i < c.replaced ? "new\n" : "old\n")
          << names[i];
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
  }
}

// Sets or clears an attribute (FS_IMMUTABLE_FL, FS_APPEND_FL) of `path`;
// false where the file system has none or the test may not set it.
bool SetAttribute(const std::string& path, int attribute, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | attribute : flags & ~attribute;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// What would refuse a rename is found before the first: the second name a
// directory, immutable or append-only, the directory itself so, an input
// that changed. Every old file stays.
TEST(ReplacedFileTest, WhatWouldRefuseARenameIsFoundBeforeTheFirst) {
  struct Case {
    const char* what;
    std::string path;  // spoilt after the files are written, before commit
    int attribute;     // 0: b.txt made a directory; -1: an input changed
    std::string_view message;
  };
  const Case cases[] = {
      {"b.txt a directory", "b.txt", 0, msg::kAccessError},
      {"b.txt immutable", "b.txt", FS_IMMUTABLE_FL, msg::kAccessError},
      {"b.txt append-only", "b.txt", FS_APPEND_FL, msg::kAccessError},
      {"the directory immutable", ".", FS_IMMUTABLE_FL, msg::kAccessError},
      {"the directory append-only", ".", FS_APPEND_FL, msg::kAccessError},
      {"an input changed", "", -1, msg::kAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.WriteFile("a.txt", "old\n");
    dir.WriteFile("b.txt", "old\n");
    bool skipped = false;
    std::string message = FailureOf([&] {
      ReplacedFile a("a.txt"), b("b.txt");
      a.Write("new\n");
      b.Write("new\n");
      if (c.attribute == 0) {
        ASSERT_EQ(::unlink("b.txt"), 0);
        ASSERT_EQ(::mkdir("b.txt", 0700), 0);
      } else if (c.attribute == -1) {
        SetInputCheckBeforeRenames(
            [](void*) { Fail(msg::kAccessError, "reading in.dat"); }, nullptr);
      } else if (::geteuid() != 0 || !SetAttribute(c.path, c.attribute, true)) {
        skipped = true;
        return;
      }
      // Cleared before the files go, so that an immutable directory lets
      // their temporary files be removed.
      struct Clear {
        const Case& c;
        ~Clear() {
          if (c.attribute > 0) SetAttribute(c.path, c.attribute, false);
        }
      } clear{c};
      CommitTogether({&a, &b});
    });
    SetInputCheckBeforeRenames(nullptr, nullptr);
    if (skipped) {
      std::cout << "[  SKIPPED ] " << c.what << ": needs root and a file "
                << "system with the attribute\n";
      continue;
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(dir.ReadFile("a.txt"), "old\n");
    if (c.attribute != 0) {
      EXPECT_EQ(dir.ReadFile("b.txt"), "old\n");
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt"}));
  }
}

}  // namespace
}  // namespace bbs

#include "common/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "common/failure.h"
#include "testing/faulty_os.h"
#include "testing/scratch_dir.h"

namespace bbs {
namespace {

// Runs `procedure` as program "test" and returns its exit status, with
// what it showed on standard output in `shown`.
int RunCapturing(void (*procedure)(FileTable&), std::string* shown,
                 Keys keys = Keys::kWatched) {
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  std::FILE* capture = std::tmpfile();
  ::dup2(::fileno(capture), STDOUT_FILENO);
  int status = RunProgram("test", procedure, keys);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::rewind(capture);
  shown->clear();
  char chunk[256];
  for (size_t k; (k = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) {
    shown->append(chunk, k);
  }
  std::fclose(capture);
  return status;
}

TEST(ProgramTest, NormalEndClosesEverythingAndShowsNothing) {
  ScratchDir dir;
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("one");
        files.OpenForAppending("b.rpt").Line("two");
      },
      &shown);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "one\r\n");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "two\r\n");
}

TEST(ProgramTest, StopOnErrorShowsTheMessageAndKeepsWhatWasWritten) {
  ScratchDir dir;
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("written before");
        files.OpenForAppending("b.rpt").Line("also kept");
        files.OpenRecord("nodir/in.dat", 10);
        files.OpenForWriting("never.rpt");
      },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown, "\r\nPath not found in test opening nodir/in.dat\r\n");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "written before\r\n");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "also kept\r\n");
  EXPECT_FALSE(dir.Exists("never.rpt"));
}

TEST(ProgramTest, FailuresWhileClosingAreShownAndClosingGoesOn) {
  ScratchDir dir;
  FaultyOs os;
  os.FailNth(FaultyOs::kPwrite, 1, ENOSPC);
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        files.OpenForWriting("a.rpt").Line("lost with its write-out");
        files.OpenForWriting("b.rpt").Line("kept");
        files.OpenRecord("nodir/in.dat", 10);
      },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown,
            "\r\nPath not found in test opening nodir/in.dat\r\n"
            "\r\nDisk full in test writing a.rpt\r\n");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "kept\r\n");
}

// A write-out that fails is cut back to the last whole line; when even the
// cut fails, that is shown as a message of its own while closing.
TEST(ProgramTest, FailedCutBackIsShownAfterTheFailedWriteOut) {
  ScratchDir dir;
  FaultyOs os;
  os.FailNth(FaultyOs::kPwrite, 2, ENOSPC);
  os.FailNth(FaultyOs::kFtruncate, 2, EIO);  // the first is the emptying
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        ReportWriter& a = files.OpenForWriting("a.rpt");
        a.Line("whole").Write("half");
        files.WriteOutAll();
        a.Line(" of a line");
        files.OpenForWriting("b.rpt").Line("kept");
      },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown,
            "\r\nDisk full in test writing a.rpt\r\n"
            "\r\nDevice I/O error in test cutting back a.rpt\r\n");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "whole\r\nhalf");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "kept\r\n");
}

TEST(ProgramTest, FailureAtTheNormalEndIsAStopOnError) {
  ScratchDir dir;
  FaultyOs os;
  os.FailNth(FaultyOs::kPwrite, 1, EIO);
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) { files.OpenForWriting("a.rpt").Line("x"); },
      &shown);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(shown, "\r\nDevice I/O error in test writing a.rpt\r\n");
}

// A break key pressed during the run (the signal raised by the run itself)
// ends it before the next line is begun.
TEST(ProgramTest, KeyboardBreakEndsTheRunBeforeTheNextLine) {
  ScratchDir dir;
  dir.WriteFile("b.rpt", "from before\r\n");
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        ReportWriter& a = files.OpenForWriting("a.rpt");
        ReportWriter& b = files.OpenForAppending("b.rpt");
        a.Write("whole ").Line("line");
        b.Line("appended");
        ::raise(SIGINT);
        ::raise(SIGINT);  // a second press is the same break
        a.Write("never ").Line("written");
      },
      &shown);
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(shown, "*Break*");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "whole line\r\n");
  EXPECT_EQ(dir.ReadFile("b.rpt"), "from before\r\nappended\r\n");
}

// With the keys ignored the run goes on to its end whatever is pressed.
TEST(ProgramTest, IgnoredKeysLetTheRunEnd) {
  ScratchDir dir;
  std::string shown;
  int status = RunCapturing(
      [](FileTable& files) {
        ::raise(SIGINT);
        ::raise(SIGTSTP);
        files.OpenForWriting("a.rpt").Line("to the end");
      },
      &shown, Keys::kIgnored);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(dir.ReadFile("a.rpt"), "to the end\r\n");
}

// SIGTERM and SIGHUP end every run before its next step, keys ignored or
// not: nothing shown, every file closed on its last whole line.
TEST(ProgramTest, KillSignalEndsTheRunSilentlyBeforeTheNextLine) {
  static int signal_sent;
  for (int signal : {SIGTERM, SIGHUP}) {
    for (Keys keys : {Keys::kWatched, Keys::kIgnored}) {
      SCOPED_TRACE(std::to_string(signal) +
                   (keys == Keys::kIgnored ? ", keys ignored" : ""));
      ScratchDir dir;
      dir.WriteFile("b.rpt", "from before\r\n");
      signal_sent = signal;
      std::string shown;
      int status = RunCapturing(
          [](FileTable& files) {
            ReportWriter& a = files.OpenForWriting("a.rpt");
            ReportWriter& b = files.OpenForAppending("b.rpt");
            a.Write("whole ");
            ::raise(signal_sent);  // inside a line: it ends first
            a.Line("line");
            b.Line("appended");
            a.Write("never ").Line("written");
          },
          &shown, keys);
      EXPECT_EQ(status, 128 + signal);
      EXPECT_EQ(shown, "");
      EXPECT_EQ(dir.ReadFile("a.rpt"), "whole line\r\n");
      EXPECT_EQ(dir.ReadFile("b.rpt"), "from before\r\n");
    }
  }
}

void (*HandlerOf(int signal))(int) {
  struct sigaction action;
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

void TestHandler(int) {}

// The dispositions in force during a run, for each key.
void (*during_break)(int);
void (*during_pause)(int);

void NoteDispositions() {
  during_break = HandlerOf(SIGINT);
  during_pause = HandlerOf(SIGTSTP);
}

struct EndCase {
  const char* name;
  void (*procedure)(FileTable&);
  Keys keys;
};

const EndCase kEnds[] = {
    {"normal end", [](FileTable&) { NoteDispositions(); }, Keys::kWatched},
    {"stop on error",
     [](FileTable& files) {
       NoteDispositions();
       files.OpenRecord("nodir/in.dat", 10);
     },
     Keys::kWatched},
    {"keyboard break",
     [](FileTable& files) {
       NoteDispositions();
       ::raise(SIGINT);
       files.OpenForWriting("a.rpt");
     },
     Keys::kWatched},
    {"keys ignored", [](FileTable&) { NoteDispositions(); }, Keys::kIgnored},
};

// Each end puts back the dispositions the run found; a key the run found
// ignored stays ignored throughout.
TEST(ProgramTest, EveryEndRestoresTheKeysDispositions) {
  struct Found {
    void (*on_break)(int);
    void (*on_pause)(int);
  };
  const Found kFound[] = {{TestHandler, SIG_DFL}, {SIG_IGN, SIG_IGN}};
  for (const EndCase& end : kEnds) {
    for (const Found& found : kFound) {
      SCOPED_TRACE(std::string(end.name) +
                   (found.on_break == SIG_IGN ? ", started ignored" : ""));
      ScratchDir dir;
      std::signal(SIGINT, found.on_break);
      std::signal(SIGTSTP, found.on_pause);
      std::string shown;
      RunCapturing(end.procedure, &shown, end.keys);
      if (found.on_break == SIG_IGN || end.keys == Keys::kIgnored) {
        EXPECT_EQ(during_break, SIG_IGN);
        EXPECT_EQ(during_pause, SIG_IGN);
      } else {
        EXPECT_NE(during_break, found.on_break);
        EXPECT_NE(during_pause, found.on_pause);
        EXPECT_NE(during_break, SIG_IGN);
      }
      EXPECT_EQ(HandlerOf(SIGINT), found.on_break);
      EXPECT_EQ(HandlerOf(SIGTSTP), found.on_pause);
    }
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTSTP, SIG_DFL);
}

}  // namespace
}  // namespace bbs

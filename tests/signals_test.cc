// The signals that end or pause a run, sent to programs held at a known
// point in the middle of it: the program waits just before a chosen
// write-out of its output (RunOptions::hold_before_writes) while the test
// sends them. The break and pause keys come as the terminal sends them
// (SIGINT, SIGTSTP); SIGTERM and SIGHUP as a shutdown, a closed terminal,
// systemctl stop or kill send them. The large boards make many write-outs
// whatever the buffer size, so that point is in the middle however fast
// the programs get.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

void Signal(pid_t pid, int signal) { ASSERT_EQ(::kill(pid, signal), 0); }

// Waits until the run is halted by its pause: stopped, with both keys held
// back until the halt ends.
bool AwaitHalted(pid_t pid) {
  return AwaitTrue([&] {
           return Ended(pid) || (ProcessState(pid) == 'T' &&
                                 InSignalSet(pid, "SigBlk", SIGINT) &&
                                 InSignalSet(pid, "SigBlk", SIGTSTP));
         }) &&
         !Ended(pid);
}

// Sends `signals` while the run is held before its write-out `write`, then
// lets it go on.
void SendWhileHeld(pid_t pid, int write, std::initializer_list<int> signals) {
  Hold hold(pid, write);
  ASSERT_TRUE(hold.held()) << "the run ended before write-out " << write;
  for (int signal : signals) Signal(pid, signal);
}

// A signal that ends a run at its next step, every output closed on its
// last whole line and an appended file's earlier bytes intact.
struct Ending {
  int signal;
  int write_out;      // sent while the run is held before this write-out
  int status;         // the run's exit status
  const char* shown;  // what the screen shows
};

const Ending kEndings[] = {
    {SIGINT, 1, 128 + SIGINT, "*Break*"}, {SIGINT, 2, 128 + SIGINT, "*Break*"},
    {SIGINT, 5, 128 + SIGINT, "*Break*"}, {SIGTERM, 1, 128 + SIGTERM, ""},
    {SIGHUP, 1, 128 + SIGHUP, ""},
};

class SignalTest : public testing::TestWithParam<std::string> {};

TEST_P(SignalTest, EndsTheRunAtItsNextStepOnWholeLines) {
  const Files& full = FullOutputs(GetParam(), Size::kLarge);
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(std::string(strsignal(ending.signal)) + " before write-out " +
                 std::to_string(ending.write_out));
    Board board(GetParam(), Size::kLarge);
    // crosscheck ignores the break key (see CrosscheckKeysTest).
    if (ending.signal == SIGINT && !board.program().watches_keys) continue;
    board.options.hold_before_writes = {ending.write_out};
    board.options.while_running = [&](pid_t pid) {
      SendWhileHeld(pid, ending.write_out, {ending.signal});
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.status, ending.status);
    EXPECT_EQ(result.out, ending.shown);
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    EXPECT_TRUE(ExpectWholeLinePrefixes(board, full)) << "ran to its end";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalTest,
                         testing::ValuesIn(ProgramNames()), ByProgramName());

class KeyboardTest : public testing::TestWithParam<std::string> {};

// The break sent as the run goes, wherever it lands: once a quarter, a
// half or three quarters of the first output is on the disk by this
// machine's clock, or at the end, or after the program gave the key back.
// Whatever the moment, the run ends with whole lines or goes to its end.
TEST_P(KeyboardTest, BreakWhereverItLandsLeavesWholeLines) {
  const Files& full = FullOutputs(GetParam(), Size::kLarge);
  const std::string first(ProgramNamed(GetParam()).outputs[0].name);
  for (double part : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE("break at " + std::to_string(part) + " of " + first);
    Board board(GetParam(), Size::kLarge);
    board.options.while_running = [&](pid_t pid) {
      if (!AwaitCaught(pid, SIGINT)) return;  // at its end already
      const std::string path = board.dir().PathOf(first);
      AwaitTrue([&] {
        std::error_code ignored;
        return Ended(pid) ||
               double(std::filesystem::file_size(path, ignored)) >=
                   part * double(full.at(first).size());
      });
      ::kill(pid, SIGINT);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    // A break that comes after the program has given the key back, in the
    // moment before it exits, ends the process the default way: but only
    // once every file is closed. Either way the status is 128 + SIGINT.
    if (result.out.empty()) {
      ExpectFullOutputs(board, full);
      continue;
    }
    EXPECT_EQ(result.status, 128 + SIGINT);
    EXPECT_EQ(result.out, "*Break*");
    ExpectWholeLinePrefixes(board, full);
  }
}

// The pause halts the run on whole lines until it is continued; neither
// key pressed during the halt ends it or has any effect after it.
TEST_P(KeyboardTest, PauseHaltsBetweenLinesUntilContinued) {
  const Files& full = FullOutputs(GetParam(), Size::kLarge);
  const std::vector<int> during_the_halt[] = {{}, {SIGINT, SIGTSTP}};
  for (const std::vector<int>& keys : during_the_halt) {
    SCOPED_TRACE(std::to_string(keys.size()) + " keys during the halt");
    Board board(GetParam(), Size::kLarge);
    board.options.hold_before_writes = {1};
    board.options.while_running = [&](pid_t pid) {
      SendWhileHeld(pid, 1, {SIGTSTP});
      ASSERT_TRUE(AwaitHalted(pid)) << "not halted";
      EXPECT_TRUE(ExpectWholeLinePrefixes(board, full, RunState::kHalted))
          << "halted at the end";
      for (int key : keys) Signal(pid, key);
      EXPECT_TRUE(StaysInState(pid, 'T', 0.1)) << "the halt did not last";
      Signal(pid, SIGCONT);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "") << "the run did not go on to its end";
    ExpectFullOutputs(board, full);
  }
}

TEST_P(KeyboardTest, SecondBreakAfterAHaltEndsTheRun) {
  const Files& full = FullOutputs(GetParam(), Size::kLarge);
  Board board(GetParam(), Size::kLarge);
  // Held at the first write-out for the pause, and again at the sixth, after
  // the write-outs of the halt itself (one for each output), for the
  // second break.
  board.options.hold_before_writes = {1, 6};
  board.options.while_running = [&](pid_t pid) {
    SendWhileHeld(pid, 1, {SIGTSTP});
    ASSERT_TRUE(AwaitHalted(pid)) << "not halted";
    Signal(pid, SIGINT);
    Signal(pid, SIGCONT);
    SendWhileHeld(pid, 6, {SIGINT});
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 128 + SIGINT);
  EXPECT_EQ(result.out, "*Break*");
  EXPECT_TRUE(ExpectWholeLinePrefixes(board, full)) << "ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardTest,
                         testing::ValuesIn(ProgramNames(true)),
                         ByProgramName());

// crosscheck always runs to its end: neither key has any effect on it,
// pressed as it starts or in the middle of its report.
TEST(CrosscheckKeysTest, BreakAndPauseAreIgnored) {
  const Files& full = FullOutputs("crosscheck", Size::kLarge);
  ASSERT_GT(full.at("cuposdup.rpt").size(), 1000000u)
      << "the board has too few matches";
  Board board("crosscheck", Size::kLarge);
  board.options.hold_before_writes = {2};
  board.options.while_running = [&](pid_t pid) {
    ASSERT_TRUE(AwaitIgnored(pid, SIGINT));
    ASSERT_TRUE(AwaitIgnored(pid, SIGTSTP));
    Signal(pid, SIGINT);
    Signal(pid, SIGTSTP);
    SendWhileHeld(pid, 2, {SIGINT, SIGTSTP});
    EXPECT_TRUE(AwaitEnd(pid)) << "halted";
  };
  RunResult result = board.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  ExpectFullOutputs(board, full);
}

}  // namespace
}  // namespace bbs::e2e

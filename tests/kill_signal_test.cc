// SIGTERM and SIGHUP (a shutdown, a closed terminal, systemctl stop, kill)
// end a run of any of the five programs at its next step: every output
// closed on its last whole line, an appended file's earlier bytes intact,
// nothing shown, exit status 128 + the signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

class KillSignalTest : public testing::TestWithParam<const char*> {};

TEST_P(KillSignalTest, EndsAtTheNextStepOnWholeLines) {
  const auto& full = FullOutputs(GetParam(), Size::kLarge);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Board board(GetParam(), Size::kLarge);
    // Held at its first write-out, the run is well under way; the signal
    // comes while it is held.
    board.options.hold_before_writes = {1};
    board.options.while_running = [&](pid_t pid) {
      Hold hold(pid, 1);
      ASSERT_TRUE(hold.held());
      ::kill(pid, signal);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    board.ExpectInputsUnchanged();
    ExpectWholeLinePrefixes(board, full);
    // A program whose first write-out is its closing one has no step left
    // to end before.
    if (result.status == 0) {
      EXPECT_TRUE(board.Outputs() == full);
    } else {
      EXPECT_EQ(result.status, 128 + signal);
    }
  }
}

// At an interactive console a stop on error waits for a key; a SIGTERM
// ends that wait too, so `kill` is never held up by a prompt nobody sees.
TEST(KillSignalAtPromptTest, EndsTheWaitForAKey) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Board board("signups", Size::kSmall);
  ::unlink(board.dir().PathOf("newusr.rpt").c_str());
  ::mkdir(board.dir().PathOf("newusr.rpt").c_str(), 0777);
  board.options.stdin_fd = slave;
  board.options.stdout_fd = slave;
  bool ended = false;
  board.options.while_running = [&](pid_t pid) {
    ::close(slave);
    std::string shown;
    for (int waited = 0; waited < 10000; waited += 10) {
      if (shown.find("Hit any key") != std::string::npos) break;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1) {
        char chunk[256];
        ssize_t k = ::read(master, chunk, sizeof chunk);
        if (k > 0) shown.append(chunk, size_t(k));
      }
    }
    ASSERT_NE(shown.find("Hit any key"), std::string::npos) << shown;
    ASSERT_TRUE(AwaitCaught(pid, SIGTERM, 10));
    ::kill(pid, SIGTERM);
    ended = AwaitEnd(pid);
    if (!ended) {
      ASSERT_EQ(::write(master, "x", 1), 1);  // let it go
    }
  };
  RunResult result = board.Run();
  ::close(master);
  EXPECT_TRUE(ended) << "still waiting for a key after SIGTERM";
  EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, KillSignalTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace bbs::e2e

// SIGTERM and SIGHUP (a shutdown, a closed terminal, systemctl stop, kill)
// end a run of any of the five programs at its next step: every output
// closed on its last whole line, an appended file's earlier bytes intact,
// nothing shown, exit status 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

// Far less than any large board's run reads, far more than its start.
constexpr long long kWellUnderway = 4 << 20;

class KillSignalTest : public testing::TestWithParam<const char*> {};

TEST_P(KillSignalTest, EndsAtTheNextStepOnWholeLines) {
  const auto& full = FullOutputs(GetParam(), Size::kLarge);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Board board(GetParam(), Size::kLarge);
    board.options.while_running = [&](pid_t pid) {
      ASSERT_TRUE(AwaitCaught(pid, signal, 10));
      ASSERT_TRUE(AwaitBytesRead(pid, kWellUnderway, 30));
      ::kill(pid, signal);
    };
    RunResult result = board.Run();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 128 + signal);
    board.ExpectInputsUnchanged();
    ExpectWholeLinePrefixes(board, full);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, KillSignalTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace bbs::e2e

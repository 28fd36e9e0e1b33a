// Every file operation of a real run, made to fail in turn: for each
// program on a small board the Nth operation fails (N = 1, 2, ... until a
// run meets no fault), once with an I/O error and once with a disk that is
// full from the Nth write or creation on. Each run ends with its message
// and exit status 1, or goes on to its end when the failure costs nothing
// (a failed close of a file that was only read); the inputs are never
// changed and every output is left as it was or ends with a whole line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/board.h"
#include "tests/harness.h"

namespace bbs::e2e {
namespace {

struct FaultKind {
  const char* kind;      // RunOptions::Fault::kind
  const char* messages;  // what a run may show, as a pattern
};

const FaultKind kFaults[] = {
    {"io", "Device I/O error"},
    {"full", "Disk full|Too many files"},
};

// The run of `board` with the fault at operation `at` (0: none).
RunResult RunWithFault(Board& board, const FaultKind& fault, long at) {
  board.options.fault = RunOptions::Fault{fault.kind, at};
  return board.Run();
}

class FaultLoopTest : public testing::TestWithParam<std::string> {};

TEST_P(FaultLoopTest, EveryOperationFailingInTurn) {
  const std::string& program = GetParam();
  for (const FaultKind& fault : kFaults) {
    // On a board with the outputs of an earlier run, and on one where the
    // outputs are still to be created.
    for (bool fresh : {false, true}) {
      SCOPED_TRACE(std::string(fault.kind) + (fresh ? ", fresh board" : ""));
      Board clean(program, Size::kSmall);
      if (fresh) clean.RemoveOutputs();
      RunResult whole = RunWithFault(clean, fault, 0);
      ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
      const Files full = clean.Outputs();
      const std::regex shown("(\r\n(" + std::string(fault.messages) + ") in " +
                             program + " [^\r\n]+\r\n)+");
      long runs = 0;
      for (long at = 1;; ++at) {
        SCOPED_TRACE("operation " + std::to_string(at));
        Board board(program, Size::kSmall);
        if (fresh) board.RemoveOutputs();
        RunResult result = RunWithFault(board, fault, at);
        ++runs;
        board.ExpectInputsUnchanged();
        if (result.err.find("bbs-fault: ") == std::string::npos) {
          // Past the run's last operation: a run like any other.
          EXPECT_EQ(result.status, 0);
          ExpectFullOutputs(board, full);
          break;
        }
        if (result.status == 0) {
          EXPECT_EQ(result.out, "");
          ExpectFullOutputs(board, full);
        } else {
          EXPECT_EQ(result.status, 1) << result.err;
          EXPECT_TRUE(std::regex_match(result.out, shown))
              << result.out << result.err;
          ExpectWholeLinePrefixes(board, full);
        }
        if (HasFailure() || at > 100000) break;
      }
      std::cout << program << ", " << fault.kind
                << (fresh ? ", fresh board" : "") << ": " << runs << " runs\n";
      RecordProperty(
          std::string(fault.kind) + (fresh ? "_fresh" : "") + "_runs",
          int(runs));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultLoopTest,
                         testing::ValuesIn(ProgramNames()), ByProgramName());

}  // namespace
}  // namespace bbs::e2e

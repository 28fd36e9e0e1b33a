// End-to-end tests: a bulletin board for one run of any of the five
// programs, its files before and after, and what to look for in them when a
// run was ended early.
#ifndef BBS_TESTS_BOARD_H_
#define BBS_TESTS_BOARD_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {

// What an earlier run left in every output before a run.
inline constexpr std::string_view kOldReport = "A LINE FROM AN EARLIER RUN\r\n";

struct Output {
  std::string name;
  bool appends;  // else replaced
};

enum class Size {
  kSmall,  // a few records: a run of a few dozen file operations
  kLarge,  // a run of seconds, long enough to be caught in its middle
};

inline constexpr const char* kPrograms[] = {
    "signups", "dupfinder", "crosscheck", "welcomer", "replies"};

// The outputs of `program`, in the order it opens them.
std::vector<Output> OutputsOf(std::string_view program);

// A board in a scratch directory: the program's inputs, and kOldReport in
// every output.
class Board {
 public:
  Board(std::string_view program, Size size);

  const std::string& program() const { return program_; }
  const ScratchDir& dir() const { return dir_; }
  const std::vector<Output>& outputs() const { return outputs_; }
  RunOptions options;

  RunResult Run() const { return RunProgram(program_, dir_.path(), options); }

  // The inputs' paths in the run directory (welcomer's first is reached
  // through drive C:).
  std::vector<std::string> InputPaths() const;
  // Every input and output by path; a missing output reads as "".
  std::map<std::string, std::string> Files() const;
  std::map<std::string, std::string> Outputs() const;
  // A board where no run has been before: no outputs.
  void RemoveOutputs() const;
  // Every input but `except` holds what it held before the run.
  void ExpectInputsUnchanged(std::string_view except = {}) const;

 private:
  std::string program_;
  ScratchDir dir_;
  std::vector<std::pair<std::string, std::string>> inputs_;
  std::vector<Output> outputs_;
};

// The outputs of an uninterrupted run of `program` on a board of `size`
// (computed once per test process).
const std::map<std::string, std::string>& FullOutputs(std::string_view program,
                                                      Size size);

// Each output of `board` as a run ended early may leave it: kOldReport
// untouched, or whole lines that begin the uninterrupted run's output
// (after kOldReport, for an output appended to that held it).
void ExpectWholeLinePrefixes(const Board& board,
                             const std::map<std::string, std::string>& full);

// Bytes process `pid` has read so far (rchar of /proc/PID/io); -1 once it
// has gone.
long long BytesRead(pid_t pid);

// Waits up to `seconds` until process `pid` has read `bytes` bytes.
bool AwaitBytesRead(pid_t pid, long long bytes, double seconds);

}  // namespace bbs::e2e

#endif  // BBS_TESTS_BOARD_H_

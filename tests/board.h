// End-to-end tests: the five programs and the files each reads and writes,
// a bulletin board laid out for one run of any of them, and what to look
// for in its files after a run that was ended early.
//
//   Board board("signups", Size::kLarge);
//   board.options.hold_before_writes = {1};
//   RunResult result = board.Run();
//   ExpectWholeLinePrefixes(board, FullOutputs("signups", Size::kLarge));
//
// The table of programs needs nothing but this header, so the fuzz targets
// read it too.
#ifndef BBS_TESTS_BOARD_H_
#define BBS_TESTS_BOARD_H_

#include <sys/types.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testing/scratch_dir.h"
#include "tests/harness.h"

namespace bbs::e2e {

// What an earlier run left in every output of a board before a run.
inline constexpr std::string_view kOldReport = "A LINE FROM AN EARLIER RUN\r\n";

// The directory of a board that stands for drive C:. welcomer reads
// "c:\zara6\bbssup.txt", which is "drive-c/zara6/bbssup.txt" of the board.
inline constexpr std::string_view kDriveC = "drive-c";

struct Output {
  std::string_view name;
  bool appends;  // else replaced by each run
};

// One program: the files it reads and writes, by their paths in the
// board directory.
struct Program {
  std::string_view name;
  // In the order the program opens them.
  std::vector<std::string_view> inputs;
  std::vector<Output> outputs;
  // Opens its outputs before its inputs.
  bool outputs_first;
  // Ctrl+C breaks the run and Ctrl+Z pauses it.
  bool watches_keys;
};

// The five programs, in the order the nightly job runs them.
inline const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"signups", {"bbssup.txt"}, {{"newusr.rpt", false}}, false, true},
      {"replies", {"wgssup.txt"}, {{"replies.rpt", true}}, false, true},
      {"dupfinder",
       {"bbssup.txt", "userid.dta"},
       {{"possdup.rpt", false}},
       false,
       true},
      {"crosscheck",
       {"userid.dta", "userid.dup"},
       {{"cuposdup.rpt", false}},
       true,
       false},
      {"welcomer",
       {"drive-c/zara6/bbssup.txt", "board.inf", "letter.txt", "letter2.txt"},
       {{"password.dat", true}, {"usrltr.txt", true}},
       false,
       true},
  };
  return programs;
}

inline const Program& ProgramNamed(std::string_view name) {
  for (const Program& program : Programs()) {
    if (program.name == name) return program;
  }
  throw std::invalid_argument("no program " + std::string(name));
}

// The names of the programs, for a suite of tests over them; those that
// watch the keyboard alone when `watching_keys`.
std::vector<std::string> ProgramNames(bool watching_keys = false);

// Names a test whose parameter is a program's name.
struct ByProgramName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param);
  }
};

enum class Size {
  kSmall,  // a few records: a run of a few dozen file operations
  kLarge,  // reports of megabytes: many write-outs of any buffer, a run
           // long enough to be caught in its middle
};

// Each file of a board by its path, with its bytes.
using Files = std::map<std::string, std::string>;

// A board in a scratch directory for one run of `program`: its inputs
// (made for `size`), kOldReport in every output, and drive C: in the
// directory kDriveC.
class Board {
 public:
  Board(std::string_view program, Size size);

  const Program& program() const { return program_; }
  const ScratchDir& dir() const { return dir_; }
  // What the run is given; DOS_DRIVE_C is set already.
  RunOptions options;

  RunResult Run() const;

  // Every output; a missing one reads as "".
  Files Outputs() const;
  // Every input and output; an input that is not a regular file reads as
  // "(no file)".
  Files AllFiles() const;
  // A board where no run has been before: no outputs.
  void RemoveOutputs() const;
  // Every input but `except` holds what it held before the run.
  void ExpectInputsUnchanged(std::string_view except = {}) const;

 private:
  const Program& program_;
  ScratchDir dir_;
  Files inputs_;
};

// The outputs of an uninterrupted run of `program` on a board of `size`
// (made once per test process).
const Files& FullOutputs(std::string_view program, Size size);

// Every output of `board` holds what the uninterrupted run wrote.
void ExpectFullOutputs(const Board& board, const Files& full);

// Each output of `board` as a run ended early may leave it: kOldReport
// untouched, or whole lines that begin the uninterrupted run's output
// (after kOldReport, for an appended output that held it); welcomer's
// letters whole letters alone, each announcing a password that the password
// list holds; a run that is only halted may hold a letter begun. Returns
// whether any output falls short of the uninterrupted run's.
enum class RunState { kEnded, kHalted };
bool ExpectWholeLinePrefixes(const Board& board, const Files& full,
                             RunState state = RunState::kEnded);
// The same for the outputs of `program` that a run left elsewhere.
bool ExpectWholeLinePrefixes(const Program& program, const Files& outputs,
                             const Files& full,
                             RunState state = RunState::kEnded);

// The message of a stop on error as the screen shows it: "\r\n", `text`
// (such as "Disk full"), " in ", the program, " ", `place` (such as
// "writing newusr.rpt"), "\r\n".
std::string Message(std::string_view program, std::string_view text,
                    std::string_view place);

}  // namespace bbs::e2e

#endif  // BBS_TESTS_BOARD_H_

// dupreview's command line: the review run, and the two subcommands that
// look at one pair (`explain`) or record a reviewer's verdict on it
// (`decide`).
//
//   dupreview [--users | --within] [--threshold P] [--all] [--threads N]
//             [--block-cap N] [--model FILE] [--html-pairs N] [--truth FILE]
//   dupreview explain [--users | --within] [--block-cap N] NEW OLD
//   dupreview decide [--users | --within] NEW OLD same|different
//   dupreview decide [--users | --within] --undo NEW OLD
//   dupreview decide --from FILE
//   dupreview --help | --version
//
// Options take their value as the next argument or after '='
// ("--threshold=0.9"). The command line is checked whole before any file
// is touched.
#ifndef BBS_DUPREVIEW_COMMAND_LINE_H_
#define BBS_DUPREVIEW_COMMAND_LINE_H_

#include <string>
#include <variant>

#include "dupreview/pairing.h"

namespace bbs {

struct ReviewCommand {
  enum class Action { kReview, kExplain, kDecide, kHelp, kVersion };
  Action action = Action::kReview;
  Pairing pairing = Pairing::kDefault;

  // The review run.
  double threshold = 0.5;  // a probability, 0 < P < 1
  bool all = false;        // every candidate into dupreview.csv
  int threads = 0;         // 0: one for each core
  long block_cap = 1000;   // a key value held by more old records is skipped
  long html_pairs = 2000;  // the most pairs dupreview.html holds
  std::string model_file;  // score with this model, learn nothing
  std::string truth_file;  // the true pairs: m from them, every pair scored

  // explain and decide: the pair, by record numbers from 1.
  long new_record = 0;
  long old_record = 0;
  // decide: "same" or "different"; empty with `undo` or `from_file`.
  std::string verdict;
  bool undo = false;
  std::string from_file;
};

// A command line that cannot be run: the message for standard error,
// without the program's name or a line end.
struct UsageError {
  std::string message;
};

std::variant<ReviewCommand, UsageError> ParseCommandLine(
    int argc, const char* const* argv);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_COMMAND_LINE_H_

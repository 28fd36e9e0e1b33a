// The true pairs of a board, for `dupreview --truth FILE`: the model's m is
// then counted from them instead of learnt, and every pair is scored, which
// measures how well the model could rank at best.
//
//   new_record,old_record
//   12,40577
//
// One pair a line, two record numbers (decimal, from 1) and nothing else: no
// quotes, no blanks. The header line is optional (a first line beginning
// with "new_record" is taken for it); empty lines are skipped; a line may
// end with CR LF. The first other line fails the read with "Path/File
// access error", place "reading PATH: line N: not new_record,old_record".
#ifndef BBS_DUPREVIEW_TRUTH_FILE_H_
#define BBS_DUPREVIEW_TRUTH_FILE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bbs {

// The pairs of the text of a truth file, in file order; `path` names the
// file in a failure.
std::vector<std::pair<long, long>> ParseTruth(std::string_view text,
                                              const std::string& path);

// The truth file at `path`, read whole (common/text_file.h).
std::vector<std::pair<long, long>> ReadTruthFile(const std::string& path);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_TRUTH_FILE_H_

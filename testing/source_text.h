// Readable sources of the files that the tests expect byte for byte.
//
// A bytes source (.bytes) is the file's text line by line: every line end of
// the source stands for carriage return and line feed, and a backslash at
// the very end of a source line joins it to the next with nothing between.
// Escapes: \0 (NUL), \xHH, \r, \n, \t, \z (Ctrl-Z), \s (a blank, to show
// one at the end of a line), \\ and \".
//
// Record files have sheets of their own (bbsrec/record_csv.h).
#ifndef BBS_TESTING_SOURCE_TEXT_H_
#define BBS_TESTING_SOURCE_TEXT_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace bbs {

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes a bytes source stands for.
std::string DecodeBytes(std::string_view source);

}  // namespace bbs

#endif  // BBS_TESTING_SOURCE_TEXT_H_

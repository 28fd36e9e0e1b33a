// Readable sources for binary test and sample files.
//
// Escapes, in both kinds of source: \0 (NUL), \xHH, \r, \n, \t, \z (Ctrl-Z),
// \s (a blank, to show one at the end of a line), \\ and \".
//
// A bytes source (.bytes) is the file's text line by line: every line end of
// the source stands for carriage return and line feed, and a backslash at
// the very end of a source line joins it to the next with nothing between.
//
// A record source (.records) lists fixed-length records:
//
//   # a comment
//   record                  a new record, every byte blank
//   record fill=\0 length=500
//   user_id: JOHN SMITH     a field by name, padded with the fill byte
//   phone: "(555) 1"        quotes keep leading and trailing blanks
//   @1015: XY               bytes at an offset
//
// `length` cuts the record short (the end of a file that ends mid-record).
#ifndef BBS_TOOLS_SOURCE_TEXT_H_
#define BBS_TOOLS_SOURCE_TEXT_H_

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/field.h"

namespace bbs {

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes a bytes source stands for.
std::string DecodeBytes(std::string_view source);

// The records a record source stands for, for records of `record_length`
// bytes whose named fields are `fields`.
std::string DecodeRecords(std::string_view source, size_t record_length,
                          std::span<const FieldLayout> fields);

}  // namespace bbs

#endif  // BBS_TOOLS_SOURCE_TEXT_H_

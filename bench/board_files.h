// What the benchmark's board generators share besides their random numbers:
// filling a field of a record, writing a file whole (and saying why it
// could not be), and reading a count from the command line.
#ifndef BBS_BENCH_BOARD_FILES_H_
#define BBS_BENCH_BOARD_FILES_H_

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "common/field.h"

namespace bbs {

// `value` into `field` of `record`, cut to the field's width and filled out
// with blanks.
inline void Put(std::string& record, const FieldLayout& field,
                std::string_view value) {
  std::string text(value.substr(0, field.width));
  text.resize(field.width, ' ');
  record.replace(field.offset, field.width, text);
}

// `bytes` as the file `path`, replaced; false when any of it did not get
// there, the write-out at the close included, with errno saying why.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

// Why the last WriteFile failed, as the C library words it.
inline std::string WhyNotWritten() {
  return errno != 0 ? std::strerror(errno) : "the write failed";
}

// Argument i as a count, `fallback` when it is not given; anything but
// digits ends `program` with status 2.
inline long CountArgument(std::string_view program, int argc, char** argv,
                          int i, long fallback) {
  if (argc <= i) return fallback;
  char* end = nullptr;
  long value = std::strtol(argv[i], &end, 10);
  if (*end != '\0' || value < 0) {
    std::cerr << program << ": not a count: " << argv[i] << "\n";
    std::exit(2);
  }
  return value;
}

}  // namespace bbs

#endif  // BBS_BENCH_BOARD_FILES_H_

// Reads the CSV files of the planted boards and of dupreview's runs one row
// at a time, each cell's value, through the library's reader
// (common/csv_reader.h): cells in double quotes may hold commas, doubled
// quotes and line ends. A file that is not CSV ends the run with its name
// and line; a file that cannot be read has no rows.
#ifndef BBS_BENCH_CSV_READER_H_
#define BBS_BENCH_CSV_READER_H_

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/csv_reader.h"

namespace bbs {

class CsvRows {
 public:
  explicit CsvRows(const std::string& path)
      : path_(path), text_(Contents(path)) {}

  bool Next(std::vector<std::string>& row) {
    row.clear();
    if (!reader_.Next(&cells_)) {
      if (const auto& fault = reader_.fault()) {
        std::fprintf(stderr, "%s: line %d is not CSV\n", path_.c_str(),
                     fault->line);
        std::exit(1);
      }
      return false;
    }
    CsvValues(cells_, &row);
    return true;
  }

 private:
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string path_;
  std::string text_;
  CsvReader reader_{text_};  // after text_, which it reads
  std::vector<CsvCell> cells_;
};

}  // namespace bbs

#endif  // BBS_BENCH_CSV_READER_H_

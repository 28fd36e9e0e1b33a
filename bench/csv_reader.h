// Reads the CSV files of the planted boards and of dupreview's runs one row
// at a time: cells in double quotes may hold commas, doubled quotes and
// line ends.
#ifndef BBS_BENCH_CSV_READER_H_
#define BBS_BENCH_CSV_READER_H_

#include <fstream>
#include <string>
#include <vector>

namespace bbs {

class CsvReader {
 public:
  explicit CsvReader(const std::string& path) : in_(path, std::ios::binary) {}
  bool ok() const { return bool(in_) || in_.eof(); }
  bool Next(std::vector<std::string>& cells) {
    cells.clear();
    std::string cell;
    bool quoted = false, any = false;
    for (int c; (c = in_.get()) != EOF;) {
      any = true;
      if (quoted) {
        if (c == '"') {
          if (in_.peek() == '"') {
            cell += char(in_.get());
          } else {
            quoted = false;
          }
        } else {
          cell += char(c);
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        cells.push_back(std::move(cell));
        cell.clear();
      } else if (c == '\n') {
        cells.push_back(std::move(cell));
        return true;
      } else if (c != '\r') {
        cell += char(c);
      }
    }
    if (any) cells.push_back(std::move(cell));
    return any;
  }

 private:
  std::ifstream in_;
};

}  // namespace bbs

#endif  // BBS_BENCH_CSV_READER_H_

// Reading CSV: cells separated by commas; a cell in double quotes may hold
// commas, line ends and quotes (each doubled). The reader says what is
// wrong with a row that is not CSV, and where; the words are its caller's,
// since each file the tools read has its own messages.
//
// Two ways in: CsvReader takes a whole text row by row (a row ends at a
// line end outside quotes, LF or CR LF); SplitCsvLine takes one line that
// its caller has already cut from a text, in which a line end is a byte
// like any other.
#ifndef BBS_COMMON_CSV_READER_H_
#define BBS_COMMON_CSV_READER_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {

enum class CsvFault {
  kUnclosedQuote,    // a quoted cell runs on to the end of the text
  kTextAfterQuote,   // a quoted cell goes on after its closing quote
  kQuoteInBareCell,  // a double quote inside a cell that is not quoted
};

// How a file's messages word each fault, in the order above.
using CsvFaultWords = std::array<std::string_view, 3>;
inline std::string_view WordsOf(CsvFault fault, const CsvFaultWords& words) {
  return words[static_cast<size_t>(fault)];
}

// What is wrong, on which line (from 1; an unclosed quote's is the line it
// opens on) and in which cell of the row (from 0).
struct CsvFaultAt {
  CsvFault fault;
  int line = 1;
  size_t cell = 0;
};

// A cell as it stands in the text.
struct CsvCell {
  std::string_view text;  // a quoted cell with its quotes

  bool quoted() const { return text.starts_with('"'); }
  // What the cell stands for: without its quotes, each doubled quote single.
  std::string Value() const;
  // The same into `value`, whose storage is used again.
  void ValueInto(std::string* value) const;
};

// The value of each cell into `values`, whose storage is used again: for a
// reader of many rows.
void CsvValues(const std::vector<CsvCell>& cells,
               std::vector<std::string>* values);

// The cells of `line`: "a,b" is two cells, "" one empty cell. On a fault
// `cells` holds the cells before it.
std::optional<CsvFaultAt> SplitCsvLine(std::string_view line,
                                       std::vector<CsvCell>* cells);

// Reads a text row by row. Every line is a row (an empty one is a row of
// one empty cell), except empty lines at the very end. A CR is a line end
// only just before an LF; elsewhere it is part of its cell.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // The next row's cells; false at the end of the text, and at a fault,
  // which fault() then gives.
  bool Next(std::vector<CsvCell>* cells);

  // The line the last row began on, from 1.
  int row_line() const { return row_line_; }
  const std::optional<CsvFaultAt>& fault() const { return fault_; }

 private:
  friend std::optional<CsvFaultAt> SplitCsvLine(std::string_view,
                                                std::vector<CsvCell>*);
  CsvReader(std::string_view text, bool one_line)
      : text_(text), one_line_(one_line) {}

  // The cell at pos_, appended to `cells`; false at a fault.
  bool ReadCell(std::vector<CsvCell>* cells);
  bool EndsCell(size_t pos) const;
  bool Failed(CsvFault fault, int line, size_t cell);

  std::string_view text_;
  bool one_line_ = false;
  size_t pos_ = 0;
  int line_ = 1;
  int row_line_ = 1;
  std::optional<CsvFaultAt> fault_;
};

}  // namespace bbs

#endif  // BBS_COMMON_CSV_READER_H_

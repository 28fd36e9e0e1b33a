/*
 * Splits CSV into cells that are views of the caller's text, so that text must outlive them;
 * quotes come off only when a value is asked for. Next and SplitCsvLine both drive ReadCell, which
 * stops on the separator or at the end and leaves the step past it to them. A fault stays in
 * fault_, and Next returns false from then on.
 */
#include "common/csv_reader.h"

namespace bbs {

std::string CsvCell::Value() const {
  std::string value;
  ValueInto(&value);
  return value;
}

void CsvCell::ValueInto(std::string* value) const {
  if (!quoted()) {
    value->assign(text);
    return;
  }
  value->clear();
  std::string_view inner = text.substr(1, text.size() - 2);
  for (;;) {
    size_t quote = inner.find('"');
    value->append(inner.substr(0, quote));
    if (quote == std::string_view::npos) return;
    *value += '"';
    // For `a""b` this appends `a` and one quote, drops 3 bytes and leaves `b`. It relies on
    // ReadCell letting only doubled quotes through: a lone one at the end would take the prefix
    // past the view.
    inner.remove_prefix(quote + 2);  // the quote and its double
  }
}

void CsvValues(const std::vector<CsvCell>& cells,
               std::vector<std::string>* values) {
  values->resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) cells[i].ValueInto(&(*values)[i]);
}

std::optional<CsvFaultAt> SplitCsvLine(std::string_view line,
                                       std::vector<CsvCell>* cells) {
  CsvReader reader(line, /*one_line=*/true);
  cells->clear();
  for (;;) {
    if (!reader.ReadCell(cells)) return reader.fault_;
    // Tested before the comma is skipped, so `a,` goes round once more and yields a second, empty
    // cell.
    if (reader.pos_ >= line.size()) return std::nullopt;
    ++reader.pos_;  // the comma
  }
}

bool CsvReader::Next(std::vector<CsvCell>* cells) {
  cells->clear();
  if (fault_ ||
      text_.find_first_not_of("\r\n", pos_) == std::string_view::npos) {
    return false;
  }
  // Saved before any cell is read, because a line end inside quotes moves line_ on.
  row_line_ = line_;
  for (;;) {
    if (!ReadCell(cells)) return false;
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_++];
    if (c == ',') continue;
    // EndsCell stops at a CR only when an LF follows, so this step stays inside the text.
    if (c == '\r') ++pos_;  // the LF of a CR LF
    ++line_;
    return true;
  }
}

bool CsvReader::ReadCell(std::vector<CsvCell>* cells) {
  const size_t start = pos_;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    // Kept because line_ may have moved on by the time the missing quote is noticed.
    const int opened = line_;
    for (++pos_;; ++pos_) {
      if (pos_ >= text_.size()) {
        return Failed(CsvFault::kUnclosedQuote, opened, cells->size());
      }
      if (text_[pos_] == '\n') ++line_;
      if (text_[pos_] != '"') continue;
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
        ++pos_;
        continue;
      }
      ++pos_;
      break;
    }
    if (pos_ < text_.size() && !EndsCell(pos_)) {
      return Failed(CsvFault::kTextAfterQuote, line_, cells->size());
    }
  } else {
    for (; pos_ < text_.size() && !EndsCell(pos_); ++pos_) {
      if (text_[pos_] == '"') {
        return Failed(CsvFault::kQuoteInBareCell, line_, cells->size());
      }
    }
  }
  cells->push_back({text_.substr(start, pos_ - start)});
  return true;
}

bool CsvReader::EndsCell(size_t pos) const {
  char c = text_[pos];
  if (c == ',') return true;
  if (one_line_) return false;
  return c == '\n' ||
         (c == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n');
}

bool CsvReader::Failed(CsvFault fault, int line, size_t cell) {
  fault_ = CsvFaultAt{fault, line, cell};
  return false;
}

}  // namespace bbs

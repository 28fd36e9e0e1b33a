/*
 * Reads pairs of record numbers from CSV text, one pair a line. ParseTruth walks the lines and
 * hands each to PairOf, which has RecordNumber check both cells; the first line refused ends the
 * reading with a failure that names the path and line.
 */
#include "dupreview/truth_file.h"

#include <charconv>
#include <optional>

#include "common/csv_reader.h"
#include "common/failure.h"
#include "common/text_file.h"

namespace bbs {
namespace {

// A record number of a cell: decimal, from 1, not quoted.
std::optional<long> RecordNumber(const CsvCell& cell) {
  long value = 0;
  std::string_view text = cell.text;
  auto [at, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must use up the whole cell: "12x" and "" are refused, as are "0", "-3" and a number
  // too large for long.
  if (cell.quoted() || error != std::errc() ||
      at != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

// The pair of a line; nothing when the line is not two record numbers.
std::optional<std::pair<long, long>> PairOf(std::string_view line) {
  std::vector<CsvCell> cells;
  // A true result of SplitCsvLine counts as a line that could not be split.
  if (SplitCsvLine(line, &cells) || cells.size() != 2) return std::nullopt;
  std::optional<long> n = RecordNumber(cells[0]);
  std::optional<long> m = RecordNumber(cells[1]);
  if (!n || !m) return std::nullopt;
  return std::pair{*n, *m};
}

}  // namespace

std::vector<std::pair<long, long>> ParseTruth(std::string_view text,
                                              const std::string& path) {
  std::vector<std::pair<long, long>> pairs;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line feed.
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
    ++line_number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || (line_number == 1 && line.starts_with("new_record"))) {
      continue;
    }
    std::optional<std::pair<long, long>> pair = PairOf(line);
    if (!pair) {
      Fail(msg::kAccessError, "reading " + path + ": line " +
                                  std::to_string(line_number) +
                                  ": not new_record,old_record");
    }
    pairs.push_back(*pair);
  }
  return pairs;
}

std::vector<std::pair<long, long>> ReadTruthFile(const std::string& path) {
  return ParseTruth(*ReadTextFile(path, /*missing_ok=*/false), path);
}

}  // namespace bbs

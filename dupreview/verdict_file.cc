#include "dupreview/verdict_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <tuple>

#include "common/csv_reader.h"
#include "common/failure.h"
#include "common/field.h"
#include "common/fnv1a.h"
#include "common/replaced_file.h"
#include "common/text_file.h"
#include "dupreview/compare.h"

namespace bbs {
namespace {

// The width of the user_id field in both record kinds.
constexpr size_t kUserIdWidth = 29;

// The cells of a line, in header order (a file of the older layout has no
// fields cell).
constexpr std::array<std::string_view, 10> kCells = {
    "pairing",     "new_record", "old_record", "new_user_id", "old_user_id",
    "fingerprint", "levels",     "fields",     "verdict",     "date"};
// The values index both kCells and the cells of a split line, so the two orders must change
// together.
enum Cell {
  kPairing,
  kNewRecord,
  kOldRecord,
  kNewUserId,
  kOldUserId,
  kFingerprint,
  kLevels,
  kPrints,
  kVerdict,
  kDate
};

// Takes an unsigned char because a plain char may be signed, and bytes from 0x80 up would then
// compare as negative. The blank (0x20) counts as printable, DEL (0x7f) does not.
bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

// High half first: the byte 0x0A becomes the four characters \x0A.
std::string Hex(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

// Gives -1 for a character that is no hex digit. Both cases are taken, so a caller that wants one
// case only has to refuse the other itself, as ParseFingerprint does.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value of a malformed line as a message may show it: escaped like a user
// ID, so no byte of a file can drive the terminal, and cut short.
std::string Shown(std::string_view value) {
  // Counts bytes of the value, not characters shown: an escaped byte takes four, so 40 bytes can
  // become 160 characters.
  constexpr size_t kShownBytes = 40;
  std::string shown = "\"";
  for (size_t i = 0; i < value.size() && i < kShownBytes; ++i) {
    unsigned char c = value[i];
    // The backslash is escaped as well, so that a value holding the text \x41 does not look like
    // an escaped byte.
    shown += Printable(c) && c != '\\' ? std::string(1, char(c)) : Hex(c);
  }
  if (value.size() > kShownBytes) shown += "...";
  return shown + "\"";
}

// A malformed line: the read fails as a whole.
[[noreturn]] void Malformed(std::string_view file_name, int line,
                            std::string_view field, const std::string& what) {
  Fail(msg::kAccessError, "reading " + std::string(file_name) + ": line " +
                              std::to_string(line) + ", field " +
                              std::string(field) + ": " + what);
}

// The words of a line that is not CSV.
constexpr CsvFaultWords kFaultWords = {
    "a quoted value is never closed", "text after a quoted value",
    "a double quote inside a value that is not quoted"};

// Splits a line into its cells as they stand (a quoted cell keeps its
// quotes). False with `bad_cell` and `why` on a cell that is not CSV.
bool SplitCells(std::string_view line, std::vector<std::string_view>* cells,
                size_t* bad_cell, std::string* why) {
  std::vector<CsvCell> split;
  std::optional<CsvFaultAt> fault = SplitCsvLine(line, &split);
  // The cells are handed over even when there is a fault; LineCells then fails before using them,
  // and CheckHeader throws them away.
  cells->clear();
  for (const CsvCell& cell : split) cells->push_back(cell.text);
  if (!fault) return true;
  *bad_cell = fault->cell;
  *why = WordsOf(fault->fault, kFaultWords);
  return false;
}

bool ParseLevels(std::string_view text, VerdictLevels* levels,
                 std::string* why) {
  // Each round takes one field from the front of `text`. In "name=close;birthday=exact;..." the
  // first ';' is at 10, so the part is "name=close", the level "close", and 11 characters are
  // dropped for the next round. The fields must come in the order of kVerdictFields, none left
  // out.
  for (size_t i = 0; i < kVerdictFields.size(); ++i) {
    size_t end = text.find(';');
    // Without a further ';' `end` is npos, and substr then gives the whole rest, so the last field
    // needs no case of its own.
    std::string_view part = text.substr(0, end);
    const std::string expected = std::string(kVerdictFields[i]) + "=";
    if (!part.starts_with(expected)) {
      *why = Shown(part) + " where " + expected + "LEVEL belongs (" +
             std::to_string(i + 1) + " of name, birthday, street, phone, " +
             "line2, line4)";
      return false;
    }
    std::string_view level = part.substr(expected.size());
    std::optional<Level> known = LevelNamed(level);
    // A level's name may be known and still not belong to this field; the negative index refuses
    // that.
    if (!known || LevelIndex(kFields[i], *known) < 0) {
      std::string names;
      for (Level each : LevelsOf(kFields[i])) {
        names += (names.empty() ? "" : ", ") + std::string(LevelName(each));
      }
      *why = "the level of " + std::string(kVerdictFields[i]) + ", " +
             Shown(level) + ", is none of " + names;
      return false;
    }
    (*levels)[i] = std::string(level);
    // The last field must end the cell, and the ones before it must be followed by ';'. A ';'
    // after the last level is therefore refused too.
    if (i + 1 == kVerdictFields.size()) {
      if (end != std::string_view::npos) {
        *why = "more after line4: " + Shown(text.substr(end));
        return false;
      }
    } else if (end == std::string_view::npos) {
      *why = "ends after " + std::string(kVerdictFields[i]) +
             "; six fields are needed";
      return false;
    } else {
      text.remove_prefix(end + 1);
    }
  }
  return true;
}

// A malformed cell of one line: the read fails as a whole.
struct BadCell {
  std::string_view file_name;
  int line_number;
  // Does not return, which is why the callers go on after a failed check without an else: a line
  // such as *pairing in KeyOf is reached only when there is a value.
  [[noreturn]] void operator()(Cell cell, const std::string& what) const {
    Malformed(file_name, line_number, kCells[cell], what);
  }
};

// The line's cells as they stand: CSV, no carriage return, no more and no
// fewer than its file's layout has (ten, or nine without the fields cell,
// which is then given as an empty one).
std::vector<std::string_view> LineCells(std::string_view text,
                                        const BadCell& bad, bool with_prints) {
  const size_t count = with_prints ? kCells.size() : kCells.size() - 1;
  // Turns a position in the line into its Cell. Without the fields cell, positions from 7 on name
  // the next cell: 7 is kVerdict and 8 is kDate.
  auto cell_at = [with_prints](size_t i) {
    return Cell(!with_prints && i >= kPrints ? i + 1 : i);
  };
  if (text.empty()) bad(kPairing, "an empty line");
  std::vector<std::string_view> cells;
  size_t bad_cell = 0;
  std::string why;
  if (!SplitCells(text, &cells, &bad_cell, &why)) {
    // A fault may lie in a cell beyond the last one of the layout; it is then put down to the
    // date, since kCells has no name for it.
    bad(cell_at(std::min(bad_cell, count - 1)), why);
  }
  // Comes before the count of cells, so that a line with CR LF ends is told of its carriage return
  // even when values are missing too. The bound on `count` keeps cell_at within the named cells.
  for (size_t i = 0; i < cells.size() && i < count; ++i) {
    if (cells[i].find('\r') != std::string_view::npos) {
      bad(cell_at(i), "a carriage return (lines end with a line feed alone)");
    }
  }
  // The field named is the first one missing: 8 values of ten name the verdict, and so do 7 of
  // nine.
  if (cells.size() < count) {
    bad(cell_at(cells.size()), "missing (the line has " +
                                   std::to_string(cells.size()) + " of the " +
                                   std::to_string(count) + " values)");
  }
  if (cells.size() > count) {
    bad(kDate, "more values after it (the line has " +
                   std::to_string(cells.size()) + " of the " +
                   std::to_string(count) + ")");
  }
  // Puts an empty cell where the fields cell would be, so that the Cell values fit both layouts
  // from here on. ParseLine reads the empty cell as no prints.
  if (!with_prints) cells.insert(cells.begin() + kPrints, std::string_view());
  return cells;
}

// The pairing and the two record numbers.
VerdictKey KeyOf(const std::vector<std::string_view>& cells,
                 const BadCell& bad) {
  VerdictKey key;
  std::optional<Pairing> pairing = PairingNamed(cells[kPairing]);
  if (!pairing) {
    bad(kPairing, Shown(cells[kPairing]) +
                      " is not a pairing (default, users or within)");
  }
  key.pairing = *pairing;
  for (Cell cell : {kNewRecord, kOldRecord}) {
    std::optional<uint64_t> record = ParseRecordNumber(cells[cell]);
    if (!record) {
      bad(cell,
          Shown(cells[cell]) + " is not a record number (decimal, from 1)");
    }
    (cell == kNewRecord ? key.new_record : key.old_record) = *record;
  }
  // Equal numbers are refused as well, since a record makes no pair with itself. For the other
  // pairings the order of the two numbers is not checked.
  if (key.pairing == Pairing::kWithin && key.old_record >= key.new_record) {
    bad(kOldRecord, "within pairs a record with an earlier one, and " +
                        std::to_string(key.old_record) + " is not before " +
                        std::to_string(key.new_record));
  }
  return key;
}

// One verdict line, every cell checked.
VerdictLine ParseLine(std::string_view text, std::string_view file_name,
                      int line_number, bool with_prints) {
  const BadCell bad{file_name, line_number};
  const std::vector<std::string_view> cells = LineCells(text, bad, with_prints);
  VerdictLine line;
  line.key = KeyOf(cells, bad);
  // Shared by the cell parsers below; each sets it before it returns false, and it is read only
  // then.
  std::string why;
  for (Cell cell : {kNewUserId, kOldUserId}) {
    std::string* bytes =
        cell == kNewUserId ? &line.new_user_id : &line.old_user_id;
    if (!UserIdFromCell(cells[cell], bytes, &why)) bad(cell, why);
  }
  std::optional<uint64_t> fingerprint = ParseFingerprint(cells[kFingerprint]);
  if (!fingerprint) {
    bad(kFingerprint,
        Shown(cells[kFingerprint]) + " is not 16 lower-case hex digits");
  }
  line.fingerprint = *fingerprint;
  if (!ParseLevels(cells[kLevels], &line.levels, &why)) bad(kLevels, why);
  // Empty where the verdict was given before the fields' prints were kept.
  if (!cells[kPrints].empty()) {
    PairPrints prints;
    if (!ParsePairPrints(cells[kPrints], &prints, &why)) bad(kPrints, why);
    line.prints = prints;
  }
  std::optional<Verdict> verdict = VerdictNamed(cells[kVerdict]);
  if (!verdict) {
    bad(kVerdict, Shown(cells[kVerdict]) + " is neither same nor different");
  }
  line.verdict = *verdict;
  if (!IsIsoDate(cells[kDate])) {
    bad(kDate, Shown(cells[kDate]) + " is not a date (YYYY-MM-DD)");
  }
  // Kept as text. The checked form has a fixed width with the year first, so comparing two of
  // these strings compares the days, which MergeVerdicts relies on.
  line.date = std::string(cells[kDate]);
  return line;
}

// Whether the file has the fields cell: its header is today's, or the
// older one without it; any other header fails the read.
bool CheckHeader(std::string_view text, std::string_view file_name) {
  // The header must match to the byte. What follows the two comparisons only works out which field
  // to name in the failure.
  if (text == kVerdictHeader) return true;
  if (text == kOlderVerdictHeader) return false;
  std::vector<std::string_view> cells;
  size_t bad_cell = 0;
  std::string why;
  // A header that is not CSV counts as having no matching cell, so the failure names the first
  // field, pairing.
  if (!SplitCells(text, &cells, &bad_cell, &why)) cells.clear();
  size_t i = 0;
  while (i < cells.size() && i < kCells.size() && cells[i] == kCells[i]) ++i;
  // `i` is now the number of leading cells that match. It is held to the last name because it
  // reaches ten when all match and the line still goes on.
  std::string_view field = kCells[std::min(i, kCells.size() - 1)];
  // Asked first because a header with a CR LF end would otherwise only be called wrong: its last
  // cell is "date" with a CR, which matches nine names and stops at date.
  if (text.find('\r') != std::string_view::npos) {
    Malformed(file_name, 1, kCells[std::min(i, kCells.size() - 1)],
              "a carriage return (lines end with a line feed alone)");
  }
  if (text.empty()) {
    Malformed(file_name, 1, field,
              "no header line (a verdict file begins with " +
                  std::string(kVerdictHeader) + ")");
  }
  // All ten names match, yet the text is not the header, so something follows the date.
  if (i == kCells.size()) {
    Malformed(file_name, 1, field, "the header line goes on after date");
  }
  Malformed(file_name, 1, field,
            "the header line is not " + std::string(kVerdictHeader));
}

// 16 lowercase hex digits.
std::string FingerprintHex(uint64_t fingerprint) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest four bits first, and the zeros already there pad the left: 0x1a
  // gives fourteen zeros and "1a". ParseFingerprint needs the full 16 digits.
  for (int i = 15; i >= 0; --i, fingerprint >>= 4) {
    text[i] = kDigits[fingerprint & 15];
  }
  return text;
}

std::string ShownPair(const VerdictKey& key) {
  return std::string(PairingName(key.pairing)) + " " +
         std::to_string(key.new_record) + " " + std::to_string(key.old_record);
}

// The IDs go through UserIdCell, so that control bytes in them appear escaped in a conflict
// report.
std::string ShownIds(const VerdictLine& line) {
  return "(" + UserIdCell(line.new_user_id) + " / " +
         UserIdCell(line.old_user_id) + ")";
}

// A user ID cell without its quotes, if it has them, and with its doubled
// quotes single.
bool Unquoted(std::string_view cell, std::string* value, std::string* why) {
  if (!cell.starts_with('"')) {
    if (cell.find('"') != std::string_view::npos) {
      *why = "a double quote inside a value that is not quoted";
      return false;
    }
    *value = std::string(cell);
    return true;
  }
  // The size is asked as well, because a lone double quote both starts and ends with one and would
  // pass for a closed value.
  if (cell.size() < 2 || !cell.ends_with('"')) {
    *why = "a quoted value is never closed";
    return false;
  }
  std::string_view inner = cell.substr(1, cell.size() - 2);
  value->clear();
  // Steps over one quote of each doubled pair: "A""B" in its quotes gives A"B. A quote whose
  // neighbour is another character, or that ends the inner text, is refused.
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '"') {
      if (i + 1 >= inner.size() || inner[i + 1] != '"') {
        *why = "a double quote inside a quoted value that is not doubled";
        return false;
      }
      ++i;
    }
    *value += inner[i];
  }
  return true;
}

// The bytes of an unquoted user ID cell: printable ASCII, \xHH and \\.
bool Unescaped(std::string_view value, std::string* bytes, std::string* why) {
  bytes->clear();
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = value[i];
    // The message shows the byte twice, as 0x09 and as \x09; substr(2) drops the \x from what Hex
    // gives.
    if (!Printable(c)) {
      *why = "the byte 0x" + Hex(c).substr(2) + " at character " +
             std::to_string(i + 1) + " is to be written " + Hex(c);
      return false;
    }
    if (c != '\\') {
      *bytes += char(c);
      continue;
    }
    if (i + 1 < value.size() && value[i + 1] == '\\') {
      *bytes += '\\';
      ++i;
      continue;
    }
    // A digit beyond the end of the value counts as -1, so an escape cut short, such as \x4 at the
    // end, is refused and nothing is read out of bounds.
    int hi = i + 2 < value.size() ? HexValue(value[i + 2]) : -1;
    int lo = i + 3 < value.size() ? HexValue(value[i + 3]) : -1;
    if (i + 1 >= value.size() || value[i + 1] != 'x' || hi < 0 || lo < 0) {
      *why = "a backslash that is neither \\xHH nor \\\\ at character " +
             std::to_string(i + 1);
      return false;
    }
    *bytes += char(hi * 16 + lo);
    // With the loop's own step this passes the four characters of the escape. For \x41 the byte
    // added is 4 * 16 + 1 = 65, an A.
    i += 3;
  }
  return true;
}

}  // namespace

// Goes through FieldValue as UserIdCell does, so that the print and the cell are made from the
// same bytes.
uint64_t UserIdPrint(std::string_view bytes) {
  return Fnv1a64(FieldValue(bytes));
}

std::string_view VerdictName(Verdict verdict) {
  return verdict == Verdict::kSame ? "same" : "different";
}

// The match is exact: "Same" or a name with a blank gives nothing, and ParseLine then fails the
// line.
std::optional<Verdict> VerdictNamed(std::string_view name) {
  if (name == "same") return Verdict::kSame;
  if (name == "different") return Verdict::kDifferent;
  return std::nullopt;
}

std::string UserIdCell(std::string_view field_bytes) {
  field_bytes = FieldValue(field_bytes);
  std::string escaped;
  bool needs_quotes = false;
  for (size_t i = 0; i < field_bytes.size(); ++i) {
    unsigned char c = field_bytes[i];
    // Only a first character is escaped for this, since a spreadsheet takes a cell that begins
    // with one of them for a formula: -A-1 becomes \x2DA-1.
    bool formula = i == 0 && (c == '=' || c == '+' || c == '-' || c == '@');
    if (!Printable(c) || c == '\\' || formula) {
      escaped += Hex(c);
    } else {
      // Quotes are asked for only by commas and double quotes. Every other character that could do
      // harm to the line, a line feed among them, has been escaped and is plain text by now.
      needs_quotes = needs_quotes || c == ',' || c == '"';
      escaped += char(c);
    }
  }
  if (!needs_quotes) return escaped;
  // Quoting comes after escaping and adds to it only double quotes: A"B,C becomes "A""B,C".
  // UserIdFromCell undoes the two steps in the reverse order.
  std::string cell = "\"";
  for (char c : escaped) {
    cell += c;
    if (c == '"') cell += '"';
  }
  return cell + "\"";
}

bool UserIdFromCell(std::string_view cell, std::string* bytes,
                    std::string* why) {
  std::string value;
  // The quotes come off first, because the writer puts them on last. `bytes` may hold a part of
  // the value when this fails.
  if (!Unquoted(cell, &value, why) || !Unescaped(value, bytes, why)) {
    return false;
  }
  // Measured after unescaping: 29 bytes that are all written as \xHH take 116 characters in the
  // cell and still fit.
  if (bytes->size() > kUserIdWidth) {
    *why = std::to_string(bytes->size()) +
           " bytes, more than the user_id field's " +
           std::to_string(kUserIdWidth);
    return false;
  }
  // Looks at the decoded bytes, so an ID that ends in \x20 is refused like one that ends in a
  // plain blank.
  if (!bytes->empty() && bytes->back() == ' ') {
    *why = "a trailing blank (the field is written without them)";
    return false;
  }
  return true;
}

std::optional<uint64_t> ParseRecordNumber(std::string_view text) {
  // Refusing a first '0' rules out both the number 0 and leading zeros.
  if (text.empty() || text[0] == '0') return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no sign and no blank for an unsigned number, and reports one too large for 64
  // bits through `ec`. It stops quietly at the first other character, so "12x" is caught only by
  // `end`.
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<uint64_t> ParseFingerprint(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    // HexValue takes both cases; upper case is turned away here so that a fingerprint has one
    // spelling only.
    int digit = (c >= 'A' && c <= 'F') ? -1 : HexValue(c);
    if (digit < 0) return std::nullopt;
    // Sixteen digits of four bits fill the 64 bits exactly, so nothing is shifted out.
    value = value << 4 | uint64_t(digit);
  }
  return value;
}

std::string LevelsText(const VerdictLevels& levels) {
  std::string text;
  for (size_t i = 0; i < kVerdictFields.size(); ++i) {
    // The separator goes before each field but the first, since ParseLevels refuses one after the
    // last.
    if (i > 0) text += ';';
    text += kVerdictFields[i];
    text += '=';
    text += levels[i];
  }
  return text;
}

bool IsIsoDate(std::string_view date) {
  // The size is checked first, because the fixed positions below are read without further checks.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  // A character that is no digit gives -1, which the tests for less than 1 below then refuse.
  auto number = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return -1;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // Must stand before the table of days, which the month indexes. The year 0000 is refused here as
  // well.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By the Gregorian rule 2000 is a leap year and 1900 is not. For 2024-02 the days come to 28 + 1
  // = 29.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

std::string VerdictLinePrefix(const VerdictKey& key,
                              std::string_view new_user_id,
                              std::string_view old_user_id,
                              uint64_t fingerprint, const VerdictLevels& levels,
                              const std::optional<PairPrints>& prints) {
  // Ends without a comma, so what completes the line has to bring its own. The comma after the
  // levels is written even when there are no prints: the fields cell is then empty and the line
  // still has ten cells.
  return std::string(PairingName(key.pairing)) + "," +
         std::to_string(key.new_record) + "," + std::to_string(key.old_record) +
         "," + UserIdCell(new_user_id) + "," + UserIdCell(old_user_id) + "," +
         FingerprintHex(fingerprint) + "," + LevelsText(levels) + "," +
         (prints ? PairPrintsText(*prints) : std::string());
}

std::string VerdictLineText(const VerdictLine& line) {
  return VerdictLinePrefix(line.key, line.new_user_id, line.old_user_id,
                           line.fingerprint, line.levels, line.prints) +
         "," + std::string(VerdictName(line.verdict)) + "," + line.date + "\n";
}

std::vector<NumberedVerdict> ParseVerdicts(std::string_view text,
                                           std::string_view file_name) {
  std::vector<NumberedVerdict> lines;
  int line_number = 0;
  bool with_prints = true;
  size_t pos = 0;
  // The second condition gives an empty text one round with an empty line, which CheckHeader
  // refuses as a missing header. After a last line feed `pos` equals the size, so no empty line is
  // counted behind it.
  while (pos < text.size() || line_number == 0) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a line feed this is one past the size, which ends the loop.
    pos = end + 1;
    ++line_number;
    if (line_number == 1) {
      with_prints = CheckHeader(line, file_name);
    } else {
      lines.push_back(
          {ParseLine(line, file_name, line_number, with_prints), line_number});
    }
  }
  return lines;
}

VerdictBook ParseVerdictBook(std::string_view text,
                             std::string_view file_name) {
  VerdictBook book;
  // Kept apart from the book, whose lines carry no numbers; it serves only to name the earlier
  // line in the failure.
  std::map<VerdictKey, int> first_line;
  for (NumberedVerdict& read : ParseVerdicts(text, file_name)) {
    auto [it, added] = first_line.emplace(read.line.key, read.line_number);
    if (!added) {
      Malformed(file_name, read.line_number, kCells[kNewRecord],
                "a second verdict on " + ShownPair(read.line.key) +
                    " (the first is on line " + std::to_string(it->second) +
                    ")");
    }
    // Copied before the line is moved into the book, so the key does not depend on what the move
    // leaves behind.
    VerdictKey key = read.line.key;
    book.emplace(key, std::move(read.line));
  }
  return book;
}

VerdictBook ReadVerdictBook(const std::string& path) {
  std::optional<std::string> text = ReadTextFile(path, /*missing_ok=*/true);
  // A missing file gives an empty book, whereas a file that is there but empty goes on to the
  // parser and fails for want of a header.
  if (!text) return {};
  return ParseVerdictBook(*text, path);
}

namespace {

// What a review holds of a line.
HeldVerdict HeldOf(const VerdictLine& line, int line_number) {
  return {line.key, line.fingerprint, line.verdict, line_number};
}

// A verdict file's lines of the given numbers, read again: each line
// counted as it completes, and only those wanted parsed.
class LinesAgainReader {
 public:
  // Keeps references to `wanted` and `each` and a view of the name, so all three must outlive the
  // reader.
  LinesAgainReader(std::string_view file_name, const std::vector<int>& wanted,
                   const std::function<void(const VerdictLine&)>& each)
      : file_name_(file_name), wanted_(wanted), each_(each) {}

  void Take(std::string_view piece) {
    // A line cut by the end of a piece waits in pending_ for the next one; Finish takes what is
    // left as a last line without a line feed.
    TakeLines(pending_, piece, [this](std::string_view line) { Line(line); });
  }
  void Finish() {
    if (!pending_.empty()) Line(pending_);
  }

 private:
  void Line(std::string_view line) {
    // The header is checked even if no line is wanted after it, since it says how many cells the
    // later lines have.
    if (++line_number_ == 1) {
      with_prints_ = CheckHeader(line, file_name_);
      return;
    }
    while (next_ < wanted_.size() && wanted_[next_] < line_number_) ++next_;
    // next_ stays put on a match and is moved past it at the following line. One pass is enough
    // because the wanted numbers ascend; a number listed twice gets its line handed out once.
    if (next_ < wanted_.size() && wanted_[next_] == line_number_) {
      each_(ParseLine(line, file_name_, line_number_, with_prints_));
    }
  }

  std::string_view file_name_;
  const std::vector<int>& wanted_;
  const std::function<void(const VerdictLine&)>& each_;
  std::string pending_;
  int line_number_ = 0;
  // Index of the first wanted number that has not been passed yet.
  size_t next_ = 0;
  bool with_prints_ = true;
};

// A verdict file read a piece at a time, as ParseVerdicts splits it: each
// line checked whole as it completes, and only what a review needs of it
// kept. A line feed ends a line; a last line without one is a line too.
class HeldVerdictReader {
 public:
  explicit HeldVerdictReader(std::string_view file_name)
      : file_name_(file_name) {}

  void Take(std::string_view piece) {
    TakeLines(pending_, piece, [this](std::string_view line) { Line(line); });
  }

  HeldVerdicts Finish() {
    // No line at all means an empty file; the empty line passed on makes CheckHeader refuse it, as
    // ParseVerdicts does.
    if (!pending_.empty() || line_number_ == 0) Line(pending_);
    // Runs only when all lines are read, so a malformed line anywhere is reported before a doubled
    // key, as in ParseVerdictBook. held_ is moved out, so Finish can be called only once.
    return RefuseASecondKey(std::move(held_));
  }

 private:
  void Line(std::string_view line) {
    if (++line_number_ == 1) {
      with_prints_ = CheckHeader(line, file_name_);
      return;
    }
    held_.push_back(HeldOf(
        ParseLine(line, file_name_, line_number_, with_prints_), line_number_));
  }

  // In key order, each key's lines in file order (sorted in place, and
  // only when the file is not in key order already, as its writer leaves
  // it); the key whose second line comes first in the file is refused, as
  // ParseVerdictBook does.
  HeldVerdicts RefuseASecondKey(HeldVerdicts held) const {
    // The line number settles ties, because std::sort does not keep the order of equal elements
    // and the search below needs each key's lines in file order.
    auto before = [](const HeldVerdict& a, const HeldVerdict& b) {
      return std::tie(a.key, a.line_number) < std::tie(b.key, b.line_number);
    };
    if (!std::is_sorted(held.begin(), held.end(), before)) {
      std::sort(held.begin(), held.end(), before);
    }
    size_t second = 0;  // none
    for (size_t i = 1; i < held.size(); ++i) {
      if (held[i].key == held[i - 1].key &&
          (second == 0 || held[i].line_number < held[second].line_number)) {
        second = i;
      }
    }
    if (second != 0) {
      Malformed(file_name_, held[second].line_number, kCells[kNewRecord],
                "a second verdict on " + ShownPair(held[second].key) +
                    " (the first is on line " +
                    std::to_string(held[second - 1].line_number) + ")");
    }
    return held;
  }

  std::string_view file_name_;
  bool with_prints_ = true;
  std::string pending_;
  int line_number_ = 0;
  HeldVerdicts held_;
};

}  // namespace

HeldVerdicts ParseHeldVerdicts(std::string_view text,
                               std::string_view file_name) {
  HeldVerdictReader reader(file_name);
  // The whole text goes in as a single piece, so text and file share one set of checks.
  reader.Take(text);
  return reader.Finish();
}

HeldVerdicts ReadHeldVerdicts(const std::string& path) {
  HeldVerdictReader reader(path);
  // False means there is no file. Finish must then be left out, since it would refuse the want of
  // a header.
  if (!ReadTextFileInPieces(
          path, /*missing_ok=*/true,
          [&reader](std::string_view piece) { reader.Take(piece); })) {
    return {};
  }
  return reader.Finish();
}

HeldVerdicts HeldVerdictsOf(const VerdictBook& book) {
  HeldVerdicts held;
  // Starts at the header's line, so the first verdict is 2, the number it would have in the text
  // written from the book. BookVerdictLines counts the same way.
  int line_number = 1;
  for (const auto& [key, line] : book)
    held.push_back(HeldOf(line, ++line_number));
  return held;
}

VerdictLinesAgain FileVerdictLines(const std::string& path) {
  // The path is captured by value, so the returned function may outlive the argument; the file is
  // opened and read anew at each call.
  return [path](const std::vector<int>& wanted,
                const std::function<void(const VerdictLine&)>& each) {
    LinesAgainReader reader(path, wanted, each);
    if (ReadTextFileInPieces(
            path, /*missing_ok=*/true,
            [&reader](std::string_view piece) { reader.Take(piece); })) {
      reader.Finish();
    }
  };
}

VerdictLinesAgain BookVerdictLines(const VerdictBook& book) {
  // The book is captured by reference: it must outlive the returned function, and adding or
  // removing a verdict in between shifts the numbers that HeldVerdictsOf gave.
  return [&book](const std::vector<int>& wanted,
                 const std::function<void(const VerdictLine&)>& each) {
    int line_number = 1;
    size_t next = 0;
    for (const auto& [key, line] : book) {
      ++line_number;
      while (next < wanted.size() && wanted[next] < line_number) ++next;
      if (next < wanted.size() && wanted[next] == line_number) each(line);
    }
  };
}

std::string VerdictBookText(const VerdictBook& book) {
  std::string text = std::string(kVerdictHeader) + "\n";
  for (const auto& [key, line] : book) text += VerdictLineText(line);
  return text;
}

void WriteVerdictBook(const VerdictBook& book, ReplacedFile& out) {
  out.Write(kVerdictHeader);
  out.Write("\n");
  // Written line by line, so the whole text is not built in memory first. The output is the same
  // as that of VerdictBookText, and the two must stay alike.
  for (const auto& [key, line] : book) out.Write(VerdictLineText(line));
}

VerdictState StateOf(const VerdictBook& book, const VerdictKey& key,
                     uint64_t fingerprint, const VerdictLine** line) {
  auto it = book.find(key);
  // Set in every outcome, so a caller finds no old pointer in it. It points into the map and lasts
  // as long as that entry does.
  if (line != nullptr) *line = it == book.end() ? nullptr : &it->second;
  if (it == book.end()) return VerdictState::kUndecided;
  return it->second.fingerprint == fingerprint ? VerdictState::kHolds
                                               : VerdictState::kChanged;
}

MergeOutcome MergeVerdicts(VerdictBook& book,
                           const std::vector<NumberedVerdict>& incoming,
                           std::string_view incoming_name) {
  MergeOutcome outcome;
  // Which lines of the book came from the incoming file, by its line number.
  std::map<VerdictKey, int> from_incoming;
  for (const NumberedVerdict& read : incoming) {
    const VerdictLine& line = read.line;
    auto it = book.find(line.key);
    if (it == book.end()) {
      // Later lines of `incoming` are looked up in the same book, so they meet this one as already
      // held.
      book.emplace(line.key, line);
      from_incoming[line.key] = read.line_number;
      ++outcome.added;
      continue;
    }
    VerdictLine& held = it->second;
    if (held.verdict == line.verdict) {
      // The held line stays if the records are the same or if it is strictly the later. With other
      // records and equal dates the incoming line is taken.
      if (held.fingerprint == line.fingerprint || held.date > line.date) {
        // A line of the older layout takes the fields' prints of the same
        // records.
        if (held.fingerprint == line.fingerprint && !held.prints) {
          held.prints = line.prints;
        }
        ++outcome.unchanged;
      } else {
        held = line;
        from_incoming[line.key] = read.line_number;
        ++outcome.renewed;
      }
      continue;
    }
    // An entry here means an earlier incoming line put the held verdict into the book, so the
    // report names that file and line and not the book's own file.
    auto origin = from_incoming.find(line.key);
    std::string held_source = origin == from_incoming.end()
                                  ? std::string(kVerdictFileName)
                                  : std::string(incoming_name) + " line " +
                                        std::to_string(origin->second);
    // A tie goes to the incoming line: only a strictly later held date keeps the book's verdict.
    bool incoming_wins = !(held.date > line.date);
    // Must be put together before the held line is overwritten below, because it quotes the old
    // verdict and date.
    std::string report =
        "Conflict on " + ShownPair(line.key) + " " + ShownIds(line) + ": " +
        held_source + " says " + std::string(VerdictName(held.verdict)) + " (" +
        held.date + "), " + std::string(incoming_name) + " line " +
        std::to_string(read.line_number) + " says " +
        std::string(VerdictName(line.verdict)) + " (" + line.date + "); ";
    if (incoming_wins) {
      report += "now " + std::string(VerdictName(line.verdict)) + ".";
      held = line;
      from_incoming[line.key] = read.line_number;
      ++outcome.replaced;
    } else {
      report += "kept " + std::string(VerdictName(held.verdict)) +
                ", the later decision.";
      ++outcome.kept;
    }
    outcome.conflicts.push_back(std::move(report));
  }
  return outcome;
}

}  // namespace bbs

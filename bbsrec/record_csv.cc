/*
 * Cuts record files into CSV cells and puts them together again, so that the bytes survive the
 * trip. DumpCsv steps through the file by the fixed record length and sends each field's slice
 * through Cell. BuildFromCsv needs the header row first, since it says what each later cell means;
 * it then undoes every field's cell with Unescape and lays the bytes into a blank record. Cell and
 * Unescape must stay inverses for both kinds of text: a change to what one escapes needs the
 * matching change in the other. Trailing blanks are not in the cells; the blank record and the
 * length column bring them back.
 */
#include "bbsrec/record_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <vector>

#include "common/code_page_437.h"
#include "common/csv_reader.h"
#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs {
namespace {

using NU = NewUserRecord;

// The leading columns of every row.
constexpr std::string_view kRecordColumn = "record";
// The one leading column that changes what a build gives; RowLength reads it.
constexpr std::string_view kLengthColumn = "length";
constexpr std::string_view kMarkColumn = "mark";
// Free text about a record, for whoever reads the sheet.
constexpr std::string_view kNoteColumn = "note";

// Decides which bytes Cell may show as characters. 0x9A passes in a code page sheet but not in a
// raw one, which stays plain ASCII.
bool Printable(unsigned char c, CsvText text) {
  if (text == CsvText::kRaw) return c >= 0x20 && c < 0x7f;
  return Cp437Printable(c);
}

// The upper four bits give the first digit: 0x9A gives kDigits[9] and kDigits[10], so \x9A. The
// parameter must be unsigned, or a byte from 0x80 up would make the index negative.
std::string Hex(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

// "U+20AC".
std::string CodePoint(char32_t c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Takes the lowest digit first and puts each one in front, going on until there are at least
  // four: 0xE9 gives 9, E, 0, 0, so "U+00E9".
  for (; c != 0 || hex.size() < 4; c >>= 4)
    hex.insert(hex.begin(), kDigits[c & 15]);
  return "U+" + hex;
}

// A field's bytes as a quoted cell.
std::string Cell(std::string_view bytes, CsvText text) {
  // Drops the trailing blanks. BuildFromCsv starts from a blank record, so they need not be in the
  // cell.
  bytes = FieldValue(bytes);
  std::string cell = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    // Only the first character makes a formula, so "-5" becomes \x2D5 while "5-5" stays as it is.
    bool formula = i == 0 && (c == '=' || c == '+' || c == '-' || c == '@');
    // A backslash in the data must be escaped, or the four bytes \x41 would come back as the
    // single byte A. Written as \x5Cx41 they come back as four.
    if (!Printable(c, text) || c == '\\' || formula) {
      cell += Hex(c);
    } else if (c == '"') {
      cell += "\"\"";
    } else if (c >= 0x80) {
      // Reached only in a code page sheet: in a raw one Printable has already sent these bytes to
      // Hex.
      AppendUtf8(Cp437Glyph(c), cell);
    } else {
      cell += char(c);
    }
  }
  return cell + "\"";
}

// The programs' end-of-data test, on the record as they read it: zero bytes
// where the file ends short.
bool EndOfData(std::string_view record) {
  NewUserRecord image;
  // A partial record fills just the front of the image, and min keeps the copy within both.
  std::copy_n(record.begin(), std::min(record.size(), image.bytes.size()),
              image.bytes.begin());
  return image.EndOfData();
}

// The words of a sheet that is not CSV.
constexpr CsvFaultWords kFaultWords = {"a quoted cell is never closed",
                                       "text after a quoted cell",
                                       "a quote inside a cell"};

// The rows of a sheet, each cell's value; a sheet that is not CSV throws
// CsvError.
class SheetRows {
 public:
  explicit SheetRows(std::string_view csv) : reader_(csv) {}

  // The next row; false at the end.
  bool Next(std::vector<std::string>* row) {
    // The reader gives false for the end and for a fault alike, so fault() must be asked before
    // the sheet is taken as finished. Otherwise a sheet broken halfway would build a shorter file
    // without a word.
    if (!reader_.Next(&cells_)) {
      if (const std::optional<CsvFaultAt>& fault = reader_.fault()) {
        throw CsvError(fault->line,
                       std::string(WordsOf(fault->fault, kFaultWords)));
      }
      return false;
    }
    CsvValues(cells_, row);
    return true;
  }
  int row_line() const { return reader_.row_line(); }

 private:
  CsvReader reader_;
  std::vector<CsvCell> cells_;
};

// The digit's value, or -1 for a character that is no hex digit. Small letters are taken too,
// though Hex writes capitals, since a sheet may be edited by hand.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A character of a sheet: the byte it stands for, and its length in the
// sheet.
struct SheetChar {
  char byte;
  // In bytes of the sheet: 2 for "Ü" (C3 9C), though it stands for the one byte 0x9A. Unescape
  // steps over the character by it.
  size_t length;
};

// The character that starts `text`, which is at `position` (from 1) in its
// cell; nothing, with `error` saying why, for a character code page 437
// cannot hold or text that is not UTF-8. ASCII is its own byte, control
// characters included.
std::optional<SheetChar> ByteOf(std::string_view text, size_t position,
                                std::string* error) {
  // `text` must not be empty, because the message below reads text[0]; the loop in Unescape sees
  // to that.
  auto c = DecodeUtf8(text);
  if (!c) {
    *error = "the byte " + Hex(static_cast<unsigned char>(text[0])) +
             " at character " + std::to_string(position) +
             " is not UTF-8 (bbsrec build --raw takes the sheet's bytes as "
             "they are)";
    return std::nullopt;
  }
  if (c->c < 0x80) return SheetChar{char(c->c), c->bytes};
  // The glyphs of control bytes, such as U+263A, are refused here; a control byte is written as
  // \x01 instead.
  auto byte = Cp437ByteOf(c->c);
  if (!byte) {
    *error = "the character " + std::string(text.substr(0, c->bytes)) + " (" +
             CodePoint(c->c) + ") at character " + std::to_string(position) +
             " has no byte in code page 437";
    return std::nullopt;
  }
  return SheetChar{char(*byte), c->bytes};
}

// A cell's bytes with its escapes undone and, for a code page sheet, its
// characters turned into their bytes; false when it is malformed, with
// `error` saying why.
bool Unescape(std::string_view cell, CsvText text, std::string* bytes,
              std::string* error) {
  // The caller hands in the same string for every cell.
  bytes->clear();
  size_t position = 0;  // the character's, from 1
  // `i` counts bytes and `position` counts characters. In "ü\q" the ü takes bytes 0 and 1, so the
  // backslash is at i = 2 but is reported as character 2.
  for (size_t i = 0; i < cell.size(); ++i) {
    ++position;
    if (cell[i] != '\\' && text == CsvText::kCodePage437) {
      auto c = ByteOf(cell.substr(i), position, error);
      if (!c) return false;
      *bytes += c->byte;
      // One less than the length, as the loop itself adds the last step.
      i += c->length - 1;
      continue;
    }
    // Only a raw sheet gets here with something other than a backslash; its bytes go through
    // unchanged.
    if (cell[i] != '\\') {
      *bytes += cell[i];
      continue;
    }
    if (i + 1 < cell.size() && cell[i + 1] == '\\') {
      *bytes += '\\';
      ++i;
      ++position;
      continue;
    }
    // A digit behind the end of the cell counts as -1, so a cut escape such as "\x4" fails the
    // same test as a wrong digit and nothing is read out of bounds.
    int hi = i + 2 < cell.size() ? HexValue(cell[i + 2]) : -1;
    int lo = i + 3 < cell.size() ? HexValue(cell[i + 3]) : -1;
    if (i + 1 >= cell.size() || cell[i + 1] != 'x' || hi < 0 || lo < 0) {
      *error = "a backslash that is neither \\xHH nor \\\\ at character " +
               std::to_string(position);
      return false;
    }
    *bytes += char(hi * 16 + lo);
    // From the backslash to the second digit; the loop steps past it. "\x41" has given 4 * 16 + 1
    // = 65, the letter A.
    i += 3;
    position += 3;
  }
  return true;
}

// What each cell of a row means, from the header row.
struct Header {
  // One entry for each column, so its size is also the number of cells every row must have.
  std::vector<const FieldLayout*> fields;  // nullptr for the leading columns
  int length_cell = -1;
};

// Columns may come in any order, and names must match exactly, capitals included.
Header ReadHeader(const std::vector<std::string>& names, RecordKind kind,
                  int line) {
  Header header;
  std::map<std::string_view, int> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    // Refused for the leading columns as well. With a field given twice, the later cell would be
    // laid over the earlier one.
    if (!seen.emplace(name, int(i)).second) {
      throw CsvError(line, "the column " + std::string(name) + " comes twice");
    }
    if (name == kRecordColumn || name == kMarkColumn || name == kNoteColumn) {
      header.fields.push_back(nullptr);
      continue;
    }
    if (name == kLengthColumn) {
      header.length_cell = int(i);
      header.fields.push_back(nullptr);
      continue;
    }
    auto columns = Columns(kind);
    auto it =
        std::find_if(columns.begin(), columns.end(),
                     [&](const FieldLayout& f) { return f.name == name; });
    // An unknown name is an error and not skipped, so that a misspelt column cannot turn into a
    // blank field unnoticed.
    if (it == columns.end()) {
      throw CsvError(line, "no field " + std::string(name) + " in a " +
                               std::string(KindName(kind)) + " record");
    }
    // `columns` is a local span, but it points into the constant kFields table, so the address
    // outlives this call.
    header.fields.push_back(&*it);
  }
  return header;
}

// The row must already have as many cells as the header, or the index below could run past its
// end. No length column, or an empty cell, means a full record.
size_t RowLength(const std::vector<std::string>& cells, const Header& header,
                 size_t record_length, int line) {
  if (header.length_cell < 0 || cells[header.length_cell].empty()) {
    return record_length;
  }
  const std::string& text = cells[header.length_cell];
  size_t length = 0;
  // from_chars stops at the first character that is no digit, so "12a" converts but leaves `end`
  // short of the text's end and is refused. A sign, a leading blank or a number too large gives no
  // valid length either.
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), length);
  if (ec != std::errc() || end != text.data() + text.size() || length < 1 ||
      length > record_length) {
    throw CsvError(line, "field length: \"" + text +
                             "\" is not a whole number from 1 to " +
                             std::to_string(record_length));
  }
  return length;
}

}  // namespace

CsvError::CsvError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what),
      line(line) {}

std::string_view KindName(RecordKind kind) {
  return kind == RecordKind::kNewUser ? "new-user" : "user-id";
}

std::optional<RecordKind> KindNamed(std::string_view name) {
  if (name == "new-user") return RecordKind::kNewUser;
  if (name == "user-id") return RecordKind::kUserId;
  return std::nullopt;
}

std::optional<RecordKind> KindOfFileName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path
                                                   : path.substr(slash + 1));
  // tolower is undefined for a negative char, hence the cast. A path that ends in a slash leaves
  // an empty name, which is no kind.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (name == "bbssup.txt" || name == "wgssup.txt") return RecordKind::kNewUser;
  if (name == "userid.dta" || name == "userid.dup") return RecordKind::kUserId;
  return std::nullopt;
}

size_t RecordLength(RecordKind kind) {
  return kind == RecordKind::kNewUser ? size_t(NU::kRecordLength)
                                      : size_t(UserIdRecord::kRecordLength);
}

std::span<const FieldLayout> Columns(RecordKind kind) {
  if (kind == RecordKind::kNewUser) return NU::kFields;
  return UserIdRecord::kFields;
}

std::string DumpCsv(std::string_view file, RecordKind kind,
                    DumpSummary* summary, CsvText text) {
  DumpSummary found;
  std::string csv = std::string(kRecordColumn) + "," +
                    std::string(kLengthColumn) + "," + std::string(kMarkColumn);
  for (const FieldLayout& field : Columns(kind)) {
    csv += ",";
    csv += field.name;
  }
  csv += "\n";
  const size_t length = RecordLength(kind);
  // An empty file gives the header row alone. The last substr may be shorter than a record, which
  // makes it the partial one.
  for (size_t start = 0; start < file.size(); start += length) {
    std::string_view record = file.substr(start, length);
    ++found.records;
    std::string mark;
    // Once one is found, later records are not tested, so at most one row has the mark.
    if (kind == RecordKind::kNewUser && found.first_end_of_data == 0 &&
        EndOfData(record)) {
      found.first_end_of_data = found.records;
      mark = "end-of-data";
    }
    if (record.size() < length) {
      found.partial_length = record.size();
      // A partial record can be the end of the data too, and then has both words in the one cell.
      mark += mark.empty() ? "partial" : " partial";
    }
    csv += std::to_string(found.records) + "," + std::to_string(record.size()) +
           "," + mark;
    for (const FieldLayout& field : Columns(kind)) {
      csv += ",";
      // A field wholly behind the end of a partial record gets an empty cell without quotes. The
      // test is needed, as substr throws for an offset beyond the end; a field that is cut in the
      // middle shows what there is of it.
      if (field.offset < record.size()) {
        csv += Cell(record.substr(field.offset, field.width), text);
      }
    }
    csv += "\n";
  }
  if (summary != nullptr) *summary = found;
  return csv;
}

std::string BuildFromCsv(std::string_view csv, RecordKind kind, CsvText text) {
  // A byte order mark, which a spreadsheet may put first, is no cell.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  SheetRows reader(csv);
  std::vector<std::string> cells;
  if (!reader.Next(&cells)) {
    throw CsvError(1, "no header row (the names of the columns)");
  }
  const Header header = ReadHeader(cells, kind, reader.row_line());
  const size_t record_length = RecordLength(kind);
  std::string out;
  std::string bytes, error;
  int short_line = 0;  // a record shorter than the length, which ends a file
  while (reader.Next(&cells)) {
    const int line = reader.row_line();
    // Whether a short record is the last is known only when another row follows. The error then
    // names the line of the short record, not of the row that follows it.
    if (short_line != 0) {
      throw CsvError(short_line,
                     "field length: only the last record may be shorter than " +
                         std::to_string(record_length));
    }
    // Must come before RowLength and the loop below, which index `cells` and header.fields
    // together.
    if (cells.size() != header.fields.size()) {
      throw CsvError(line, std::to_string(cells.size()) +
                               " cells where the header has " +
                               std::to_string(header.fields.size()));
    }
    const size_t length = RowLength(cells, header, record_length, line);
    // Blank throughout, so fields without a column and the rest of short values need no further
    // work.
    std::string record(record_length, ' ');
    for (size_t i = 0; i < cells.size(); ++i) {
      const FieldLayout* field = header.fields[i];
      if (field == nullptr) continue;
      const std::string where = "field " + std::string(field->name) +
                                " (width " + std::to_string(field->width) +
                                "): ";
      if (!Unescape(cells[i], text, &bytes, &error)) {
        throw CsvError(line, where + error);
      }
      // Counted after the escapes are undone: \x41 is 1 byte, not 4. Blanks typed at the end of a
      // value count as well.
      if (bytes.size() > field->width) {
        throw CsvError(
            line, where + std::to_string(bytes.size()) + " bytes do not fit");
      }
      // With a length of 140, "12" in a field at offset 139 would end at 141 and is refused, while
      // "1" ends at 140 and fits. Empty cells pass, as a dump of a partial record has them for the
      // fields behind its end.
      if (!bytes.empty() && field->offset + bytes.size() > length) {
        throw CsvError(line, where + "reaches beyond the record's length " +
                                 std::to_string(length));
      }
      // Puts in as many bytes as it takes out, so the later offsets stay right.
      record.replace(field->offset, bytes.size(), bytes);
    }
    out.append(record, 0, length);
    if (length < record_length) short_line = line;
  }
  return out;
}

}  // namespace bbs

// The record files as CSV: one row a record, one column a field, so that a
// spreadsheet shows what a file holds and an edited sheet can be made back
// into the file byte for byte.
//
// The columns tile the whole record: the fields the programs read, in the
// order of their offsets, and `unread_OFFSET` for the bytes between and
// behind them. The new-user file's `question1_answer` overlaps `sex` and
// `referred_by`, so it has no column of its own: it is the second byte of
// `sex` followed by `referred_by`.
//
// A row starts with `record` (its number), `length` (its bytes; fewer than
// the record length for a file's partial last record) and `mark`
// ("end-of-data" on the first new-user record that ends the registrations,
// "partial" on a partial last record); `build` ignores `record` and `mark`,
// and a column `note` of free text that a sheet may add.
//
// A value is the field's bytes without its trailing blanks. The board's
// bytes are code page 437 (DOS): a sheet is UTF-8, every byte that stands
// for a printable character written as that character ("\x9A" as "Ü").
// Control bytes (0x00 to 0x1F, 0x7F), a backslash, and a leading "=", "+",
// "-" or "@" (which a spreadsheet would take for a formula) are written as
// \xHH, and a backslash may also be written \\. `build` turns every
// character back into its byte, and refuses one that code page 437 has no
// byte for. With CsvText::kRaw a sheet holds bytes instead of characters:
// every byte that is not printable ASCII is written \xHH, and `build` takes
// the sheet's bytes as they are. Both ways give the file back byte for
// byte. `build` fills a value out with blanks to its field's width and cuts
// the record to its length. A sheet may leave out columns (their fields are
// blank) and may give them in any order.
#ifndef BBS_BBSREC_RECORD_CSV_H_
#define BBS_BBSREC_RECORD_CSV_H_

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/field.h"

namespace bbs {

enum class RecordKind { kNewUser, kUserId };

// "new-user" or "user-id".
std::string_view KindName(RecordKind kind);
std::optional<RecordKind> KindNamed(std::string_view name);

// The kind a file holds by its name, any case: "bbssup.txt" and
// "wgssup.txt" the new-user file, "userid.dta" and "userid.dup" the
// user-ID file. The directory part does not count.
std::optional<RecordKind> KindOfFileName(std::string_view path);

size_t RecordLength(RecordKind kind);

// The columns of the fields, in the order of their offsets, tiling the
// record.
std::span<const FieldLayout> Columns(RecordKind kind);

// A malformed sheet: where, and what is wrong.
struct CsvError : std::runtime_error {
  CsvError(int line, const std::string& what);
  int line;
};

// What the text of a sheet stands for.
enum class CsvText {
  kCodePage437,  // UTF-8 characters, each a byte of code page 437
  kRaw,          // bytes, all but printable ASCII escaped
};

// What a dump found, besides the rows.
struct DumpSummary {
  size_t records = 0;
  size_t partial_length = 0;     // bytes of a partial last record, else 0
  size_t first_end_of_data = 0;  // its record number, else 0
};

// The sheet for the bytes of a record file.
std::string DumpCsv(std::string_view file, RecordKind kind,
                    DumpSummary* summary = nullptr,
                    CsvText text = CsvText::kCodePage437);

// The bytes of the record file a sheet stands for. Throws CsvError.
std::string BuildFromCsv(std::string_view csv, RecordKind kind,
                         CsvText text = CsvText::kCodePage437);

}  // namespace bbs

#endif  // BBS_BBSREC_RECORD_CSV_H_

// dupreview.dec: the reviewer's verdicts, one a line, kept from night to
// night.
//
//   pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,levels,fields,verdict,date
//   default,12,40577,JOHN SMITH,JON
//   SMITH,9f3a1c0d5e6b7a81,name=close;birthday=exact;street=blank;phone=last7;line2=blank;line4=blank,name=1a2b3c4d.5e6f7a8b;...;line4=...,same,2026-12-24
//
// Plain ASCII, LF line ends, the header line first, then one verdict a line:
//   pairing      default, users or within (pairing.h)
//   new_record   decimal, from 1, no leading zero
//   old_record   the same
//   new_user_id  the user_id field's bytes without trailing blanks, escaped
//   old_user_id  as `bbsrec dump --raw` escapes a value (UserIdCell below)
//   fingerprint  16 lowercase hex digits (of both records' compared fields)
//   levels       field=level for name, birthday, street, phone, line2,
//                line4 in that order, joined by ";"; each level one of its
//                field's (compare.h)
//   fields       each field's print in the new record and the old
//                (field_prints.h); empty in a verdict given before they
//                were kept
//   verdict      same or different
//   date         YYYY-MM-DD, a real date: the day of the decision
//
// A file of the older layout, whose header has no fields cell (and so its
// lines one cell fewer), reads as one whose fields cells are all empty; the
// writer always writes today's layout.
//
// One verdict per key (pairing, new_record, old_record). The writer puts the
// lines in key order (pairing, then new record, then old record). The reader
// is strict: the first malformed line fails the whole read with "Path/File
// access error", place "reading NAME: line N, field F: what is wrong", so
// nothing is ever written from a file half understood. A last line without
// its LF is read as a whole line (a hand-edited file); a CR anywhere is
// refused.
#ifndef BBS_DUPREVIEW_VERDICT_FILE_H_
#define BBS_DUPREVIEW_VERDICT_FILE_H_

#include <array>
#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dupreview/compare.h"
#include "dupreview/field_prints.h"
#include "dupreview/pairing.h"

namespace bbs {

class ReplacedFile;

inline constexpr char kVerdictFileName[] = "dupreview.dec";
inline constexpr std::string_view kVerdictHeader =
    "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,"
    "levels,fields,verdict,date";
inline constexpr std::string_view kOlderVerdictHeader =
    "pairing,new_record,old_record,new_user_id,old_user_id,fingerprint,"
    "levels,verdict,date";

// The compared fields, in the order of the levels cell: the names of the
// field rules (compare.h), in Field order.
inline constexpr auto kVerdictFields = [] {
  std::array<std::string_view, kFieldCount> names{};
  for (Field field : kFields) names[size_t(field)] = FieldName(field);
  return names;
}();
using VerdictLevels = std::array<std::string, kVerdictFields.size()>;

enum class Verdict { kSame, kDifferent };
std::string_view VerdictName(Verdict verdict);  // "same", "different"
std::optional<Verdict> VerdictNamed(std::string_view name);

struct VerdictKey {
  Pairing pairing = Pairing::kDefault;
  uint64_t new_record = 0;  // from 1
  uint64_t old_record = 0;
  auto operator<=>(const VerdictKey&) const = default;
};

struct VerdictLine {
  VerdictKey key;
  std::string new_user_id;  // raw bytes, trailing blanks removed
  std::string old_user_id;
  uint64_t fingerprint = 0;
  VerdictLevels levels;
  std::optional<PairPrints> prints;  // none in the older layout
  Verdict verdict = Verdict::kSame;
  std::string date;  // YYYY-MM-DD
};

// A line as read, with its line number in its file.
struct NumberedVerdict {
  VerdictLine line;
  int line_number = 0;
};

// The verdicts of dupreview.dec, in key order (the order they are written).
using VerdictBook = std::map<VerdictKey, VerdictLine>;

// ---- the cells ----------------------------------------------------------

// A user ID cell: the bytes without trailing blanks; every byte that is not
// printable ASCII, a backslash, and a leading "=", "+", "-" or "@" as \xHH
// (upper-case hex); then, when the cell holds a comma or a double quote, in
// double quotes with its quotes doubled.
std::string UserIdCell(std::string_view field_bytes);

// The bytes a user ID cell stands for (the cell as it stands in the line,
// quoted or not). Accepts \xHH in either case and \\ for a backslash, as
// `bbsrec build` does; refuses a raw byte that is not printable ASCII, a
// stray backslash, trailing blanks and more bytes than the field's 29.
// False with `why` saying what is wrong.
bool UserIdFromCell(std::string_view cell, std::string* bytes,
                    std::string* why);

// A record number as the file and the command line write it: decimal digits,
// no sign, no leading zero, at least 1.
std::optional<uint64_t> ParseRecordNumber(std::string_view text);

// The fingerprint cell: exactly 16 lowercase hex digits (as person.h's
// FingerprintText writes it).
std::optional<uint64_t> ParseFingerprint(std::string_view text);

// "name=close;birthday=exact;..." and back.
std::string LevelsText(const VerdictLevels& levels);

// Whether `date` is YYYY-MM-DD and a day of the calendar.
bool IsIsoDate(std::string_view date);

// ---- lines and files ----------------------------------------------------

// The line without its verdict and date cells (and without a line end):
// what a review offers to be completed with ",same,DATE" or
// ",different,DATE".
std::string VerdictLinePrefix(const VerdictKey& key,
                              std::string_view new_user_id,
                              std::string_view old_user_id,
                              uint64_t fingerprint, const VerdictLevels& levels,
                              const std::optional<PairPrints>& prints);

// The whole line, with its LF.
std::string VerdictLineText(const VerdictLine& line);

// Every line of a verdict file's text, checked, in file order; a key may
// come twice. `file_name` names the file in a failure.
std::vector<NumberedVerdict> ParseVerdicts(std::string_view text,
                                           std::string_view file_name);

// The text as dupreview.dec: ParseVerdicts, and a key that comes twice fails
// on its second line (field new_record).
VerdictBook ParseVerdictBook(std::string_view text, std::string_view file_name);

// dupreview.dec of the current directory; a missing file holds no verdicts.
VerdictBook ReadVerdictBook(const std::string& path = kVerdictFileName);

// A user ID's bytes, trailing blanks left out, as a 64-bit print: how a
// review recognises a record by its user ID without holding it.
uint64_t UserIdPrint(std::string_view bytes);

// A verdict as a review holds it: what a review needs of its line to see
// whether it holds where it was given, and the line's number, in 40 bytes
// (a VerdictLine takes ten times that), so that a file of many verdicts
// fits the memory budget. The few lines whose records are not as they
// were are read again whole (VerdictLinesAgain).
struct HeldVerdict {
  VerdictKey key;
  uint64_t fingerprint = 0;
  Verdict verdict = Verdict::kSame;
  int line_number = 0;
};

// Hands `each` the whole lines of `line_numbers` (ascending), in order.
using VerdictLinesAgain =
    std::function<void(const std::vector<int>& line_numbers,
                       const std::function<void(const VerdictLine&)>& each)>;
// Those of the verdict file at `path`, read again a piece at a time (under
// the review's lock, so as it was read first; a line that no longer reads
// fails as any malformed line).
VerdictLinesAgain FileVerdictLines(const std::string& path = kVerdictFileName);
// Those of a book, numbered as HeldVerdictsOf numbers them.
VerdictLinesAgain BookVerdictLines(const VerdictBook& book);
// In blocks, so that growing never holds the verdicts twice.
using HeldVerdicts = std::deque<HeldVerdict>;

// The verdicts of the text, checked as ParseVerdictBook checks them (the
// same failures, a key twice among them), held as HeldVerdicts in key
// order.
HeldVerdicts ParseHeldVerdicts(std::string_view text,
                               std::string_view file_name);
// dupreview.dec of the current directory so; a missing file holds none.
HeldVerdicts ReadHeldVerdicts(const std::string& path = kVerdictFileName);
// The verdicts of a book so.
HeldVerdicts HeldVerdictsOf(const VerdictBook& book);

// The header and every line, in key order.
std::string VerdictBookText(const VerdictBook& book);
void WriteVerdictBook(const VerdictBook& book, ReplacedFile& out);

// What the book says of a pair tonight: no verdict; a verdict that holds
// (its fingerprint is tonight's), so the pair leaves the review; or a
// verdict on records that have changed since, so the pair comes back marked
// as changed. `line`, when given, is set to the verdict's line (nullptr for
// none).
enum class VerdictState { kUndecided, kHolds, kChanged };
VerdictState StateOf(const VerdictBook& book, const VerdictKey& key,
                     uint64_t fingerprint, const VerdictLine** line = nullptr);

// ---- merging ------------------------------------------------------------

// What a merge did; `conflicts` holds one line of plain text for each key
// on which two verdicts disagreed, for standard output.
struct MergeOutcome {
  int added = 0;      // keys that were not in the book
  int unchanged = 0;  // the same verdict on the same records: nothing to do
  int renewed = 0;    // the same verdict, the records changed since: the
                      // newer line taken, so the verdict holds again
  int replaced = 0;   // conflicts the incoming line won
  int kept = 0;       // conflicts the book's line won
  std::vector<std::string> conflicts;
};

// Merges `incoming` (the lines of `incoming_name`, in file order) into
// `book`, line by line:
//   a new key                                 added
//   the same verdict and fingerprint          unchanged (the book's line,
//                                             with its older date, stays,
//                                             taking the incoming fields'
//                                             prints where it has none)
//   the same verdict, another fingerprint     the line of the later date
//                                             (the incoming one on a tie)
//   another verdict                           a conflict: the incoming line
//                                             is the newer work and wins,
//                                             unless the book's line has a
//                                             later date; reported either
//                                             way
// A key the incoming file gives twice is merged twice, so its second line
// meets the first as the book's line.
MergeOutcome MergeVerdicts(VerdictBook& book,
                           const std::vector<NumberedVerdict>& incoming,
                           std::string_view incoming_name);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_VERDICT_FILE_H_

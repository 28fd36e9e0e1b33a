// dupreview decide: the reviewer's verdicts added, replaced, undone and
// merged in dupreview.dec.
//
//   dupreview decide [--users | --within] NEW OLD same|different
//   dupreview decide [--users | --within] --undo NEW OLD
//   dupreview decide --from FILE
//
// Each takes the review lock (review_lock.h), reads dupreview.dec (strictly:
// a malformed line stops everything before a byte is written), makes its
// change, and writes the whole file again through a ReplacedFile: whole
// lines in key order, renamed into place when complete. Because the lock is
// held from the read to the rename, nothing another decide added meanwhile
// is lost. When nothing changes, nothing is written. The file is read as a
// review reads it, a few dozen bytes a verdict, and written again a line at
// a time (verdict_stream.h); --from holds the lines of its FILE and those
// of the book on the same pairs.
//
// What a verdict records of tonight's records (their user IDs, the
// fingerprint, the levels) and whether a record exists come from PairFacts,
// which the program implements over the board's files.
#ifndef BBS_DUPREVIEW_DECIDE_H_
#define BBS_DUPREVIEW_DECIDE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dupreview/pairing.h"
#include "dupreview/verdict_file.h"

namespace bbs {

// One pair as tonight's files have it.
struct PairDescription {
  std::string new_user_id;  // the user_id field's bytes (trailing blanks
  std::string old_user_id;  // may remain; they are not written)
  uint64_t fingerprint = 0;
  VerdictLevels levels;
  std::optional<PairPrints> prints;  // each field's, where known
};

// What decide needs to know of tonight's records. The files are those of
// the pairing: default bbssup.txt against userid.dta, users userid.dup
// against userid.dta, within userid.dta against itself. An implementation
// may read them on the first call; a failure there is a bbs::Fail.
class PairFacts {
 public:
  virtual ~PairFacts() = default;
  // How many records the new side and the old side of `pairing` hold
  // tonight; record numbers run from 1 to these.
  virtual uint64_t NewRecordCount(Pairing pairing) = 0;
  virtual uint64_t OldRecordCount(Pairing pairing) = 0;
  // The pair's facts. Called only with record numbers within the counts
  // (and, for within, old_record < new_record).
  virtual PairDescription Describe(Pairing pairing, uint64_t new_record,
                                   uint64_t old_record) = 0;
};

// Why `pairing` has no pair NEW OLD tonight (pairing.h's rule over the
// facts' counts and user IDs), or empty when it has one.
std::string WhyNoPair(PairFacts& facts, Pairing pairing, uint64_t new_record,
                      uint64_t old_record);

// Today as YYYY-MM-DD, from the library's clock (clock.h).
std::string TodayIsoDate();

// Each returns the lines (without line ends) to show on standard output,
// all of them plain ASCII whatever the board holds; the program shows each
// with a line end (ShowOnScreen) and ends normally. Every failure is a
// bbs::Fail that ends the run with nothing written.

// Adds or replaces the verdict on NEW OLD, dated `today`. A pair that does
// not exist fails with "Bad record number", place "deciding PAIRING NEW OLD:
// why", and writes nothing.
std::vector<std::string> Decide(PairFacts& facts, Pairing pairing,
                                uint64_t new_record, uint64_t old_record,
                                Verdict verdict, std::string_view today);

// Removes the verdict on NEW OLD, whether or not its records still exist;
// with no such verdict it says so and writes nothing.
std::vector<std::string> Undo(Pairing pairing, uint64_t new_record,
                              uint64_t old_record);

// Merges the verdict file `path` (the same strict format, header included;
// a missing file is "File not found") into dupreview.dec: MergeVerdicts'
// rules, one line for each conflict. A line whose pair does not exist
// tonight is refused (one line each, naming its line) and the others are
// merged. A malformed line writes nothing.
std::vector<std::string> DecideFrom(PairFacts& facts, const std::string& path);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_DECIDE_H_

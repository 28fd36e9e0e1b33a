// The board files of one pairing, opened for the run and read through
// read-only mappings, so that any number of threads can read any record.
//
//   default  new: bbssup.txt (every record, as dupfinder walks it: no
//            end-of-data test, a record cut short read with zero bytes for
//            what is missing)   old: userid.dta
//   users    new: userid.dup    old: userid.dta
//   within   new and old: userid.dta (one opening)
//
// Record numbers count from 1 in their own file. A record is made into a
// Person (person.h) for comparing by PersonOf. Nothing is ever created or
// changed: a missing file is "File not found".
#ifndef BBS_DUPREVIEW_REVIEW_BOARD_H_
#define BBS_DUPREVIEW_REVIEW_BOARD_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/file_table.h"
#include "common/new_user_record.h"
#include "common/record_map.h"
#include "common/user_id_record.h"
#include "dupreview/pairing.h"
#include "dupreview/person.h"

namespace bbs {

// One record of either side: a registration's first bytes (as dupfinder
// reads them) or a whole user-ID record, with what kind it is.
struct SideRecord {
  bool registration = false;
  NewUserRecord fresh;  // when `registration`
  UserIdRecord user;    // otherwise

  std::string_view user_id() const {
    return registration ? fresh.user_id() : user.user_id();
  }
};

// The record as a Person, numbered `number`, and its compared fields' bytes
// (views into `record`).
Person PersonOf(const SideRecord& record, long number);
RawFields RawFieldsOf(const SideRecord& record);

class ReviewBoard {
 public:
  ReviewBoard(FileTable& files, Pairing pairing);
  ~ReviewBoard();
  ReviewBoard(const ReviewBoard&) = delete;
  ReviewBoard& operator=(const ReviewBoard&) = delete;

  Pairing pairing() const { return pairing_; }
  long new_records() const { return new_records_; }
  long old_records() const { return old_records_; }
  std::string_view new_file() const { return new_name_; }
  std::string_view old_file() const { return old_name_; }
  bool new_is_registration() const { return pairing_ == Pairing::kDefault; }
  // The input sizes in bytes when the run opened them.
  off_t new_bytes() const { return new_size_; }
  off_t old_bytes() const { return old_size_; }

  // Whether several threads may read at once (both files mapped).
  bool shared_reads() const;

  // Record n of a side into `record`, from any thread when shared_reads().
  void ReadNew(long n, SideRecord& record) const;
  void ReadOld(long m, SideRecord& record) const;

  // Why the pairing has no pair NEW OLD (pairing.h's rule), or empty when
  // it has one.
  std::string WhyNoPair(long n, long m) const;

  // Whether the pairing leaves the pair out: in users the same user_id
  // bytes, in within an old record that does not come first.
  bool LeftOut(long n, const SideRecord& fresh, long m,
               const SideRecord& old) const;

 private:
  Pairing pairing_;
  std::string new_name_, old_name_;
  off_t new_size_ = 0, old_size_ = 0;
  long new_records_ = 0, old_records_ = 0;
  RecordFile* new_file_ = nullptr;
  RecordFile* old_file_ = nullptr;
  std::unique_ptr<RecordMap> new_map_;
  std::unique_ptr<RecordMap> old_map_;  // null in within: new_map_ serves
};

// Whether (n, m) is a pair of the board's pairing: both records exist and
// the pairing does not leave the pair out.
inline bool PairExists(const ReviewBoard& board, long n, long m) {
  return board.WhyNoPair(n, m).empty();
}

}  // namespace bbs

#endif  // BBS_DUPREVIEW_REVIEW_BOARD_H_

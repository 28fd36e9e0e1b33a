/*
 * Opens the one or two files of a pairing, counts their records and reads them by number into a
 * SideRecord. The constructor settles names, sizes, counts and maps once, and the const methods
 * then only read them. A SideRecord's flag, set by ReadNew or ReadOld, tells PersonOf and
 * RawFieldsOf which member to use.
 */
#include "dupreview/review_board.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/dos_path.h"
#include "common/failure.h"
#include "common/os.h"

namespace bbs {
namespace {

// The board's record file `name`, which must exist: dupreview never
// creates an input.
RecordFile& OpenExisting(FileTable& files, std::string_view name,
                         int record_length) {
  std::string place = "opening " + std::string(name);
  CheckFileName(name, place);
  struct stat st;
  // Only a missing file fails here; another Stat error goes on to OpenRecord.
  if (os().Stat(HostPath(name, place).c_str(), &st) != 0 && errno == ENOENT) {
    Fail(msg::kFileNotFound, place);
  }
  return files.OpenRecord(name, record_length);
}

// Rounds up, so a cut-short last record counts: 250 bytes at length 100 give 349 / 100 = 3, and an
// empty file gives 0.
long RecordsIn(off_t size, int record_length) {
  return long((size + record_length - 1) / record_length);
}

}  // namespace

// The member not chosen may hold an earlier read's bytes.
Person PersonOf(const SideRecord& record, long number) {
  return record.registration ? PersonOfRegistration(record.fresh, number)
                             : PersonOfUser(record.user, number);
}

RawFields RawFieldsOf(const SideRecord& record) {
  return record.registration ? RawFieldsOf(record.fresh)
                             : RawFieldsOf(record.user);
}

ReviewBoard::ReviewBoard(FileTable& files, Pairing pairing)
    : pairing_(pairing) {
  new_name_ = NewSideFile(pairing);
  old_name_ = OldSideFile(pairing);
  int new_length = new_is_registration() ? NewUserRecord::kRecordLength
                                         : UserIdRecord::kRecordLength;
  new_file_ = &OpenExisting(files, new_name_, new_length);
  // Taken once, so the count and the map agree on the size.
  new_size_ = new_file_->Size();
  new_records_ = RecordsIn(new_size_, new_length);
  new_map_ = std::make_unique<RecordMap>(*new_file_, new_size_);
  // One file serves both sides, and old_map_ stays null to say so.
  if (pairing == Pairing::kWithin) {
    old_file_ = new_file_;
    old_size_ = new_size_;
  } else {
    old_file_ = &OpenExisting(files, old_name_, UserIdRecord::kRecordLength);
    old_size_ = old_file_->Size();
    old_map_ = std::make_unique<RecordMap>(*old_file_, old_size_);
  }
  old_records_ = RecordsIn(old_size_, UserIdRecord::kRecordLength);
}

ReviewBoard::~ReviewBoard() = default;

bool ReviewBoard::shared_reads() const {
  return new_map_->mapped() && (old_map_ == nullptr || old_map_->mapped());
}

void ReviewBoard::ReadNew(long n, SideRecord& record) const {
  record.registration = new_is_registration();
  if (record.registration) {
    new_map_->ReadUnwatched(
        n, record.fresh.Image(NewUserRecord::kMappedInDupfinder));
  } else {
    new_map_->ReadUnwatched(n, record.user.Image());
  }
}

void ReviewBoard::ReadOld(long m, SideRecord& record) const {
  record.registration = false;
  RecordMap& map = old_map_ != nullptr ? *old_map_ : *new_map_;
  map.ReadUnwatched(m, record.user.Image());
}

std::string ReviewBoard::WhyNoPair(long n, long m) const {
  // Tested before the casts below, which would turn -1 into a huge record number.
  if (n < 1 || m < 1) return "records count from 1";
  return bbs::WhyNoPair(pairing_, uint64_t(new_records_),
                        uint64_t(old_records_), uint64_t(n), uint64_t(m), [&] {
                          SideRecord fresh, old;
                          ReadNew(n, fresh);
                          ReadOld(m, old);
                          // Copied, since views would outlive the local records.
                          return PairUserIds{std::string(fresh.user_id()),
                                             std::string(old.user_id())};
                        });
}

bool ReviewBoard::LeftOut(long n, const SideRecord& fresh, long m,
                          const SideRecord& old) const {
  switch (pairing_) {
    case Pairing::kDefault:
      return false;
    case Pairing::kUsers:
      return fresh.user_id() == old.user_id();
    case Pairing::kWithin:
      // Keeps one order of each pair: 5 with 3 stays, while 3 with 5 and 4 with 4 go.
      return m >= n;
  }
  return false;
}

}  // namespace bbs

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
  if (os().Stat(HostPath(name, place).c_str(), &st) != 0 && errno == ENOENT) {
    Fail(msg::kFileNotFound, place);
  }
  return files.OpenRecord(name, record_length);
}

long RecordsIn(off_t size, int record_length) {
  return long((size + record_length - 1) / record_length);
}

}  // namespace

ReviewBoard::ReviewBoard(FileTable& files, Pairing pairing)
    : pairing_(pairing) {
  switch (pairing) {
    case Pairing::kDefault:
      new_name_ = "bbssup.txt";
      old_name_ = "userid.dta";
      break;
    case Pairing::kUsers:
      new_name_ = "userid.dup";
      old_name_ = "userid.dta";
      break;
    case Pairing::kWithin:
      new_name_ = "userid.dta";
      old_name_ = "userid.dta";
      break;
  }
  int new_length = new_is_registration() ? NewUserRecord::kRecordLength
                                         : UserIdRecord::kRecordLength;
  new_file_ = &OpenExisting(files, new_name_, new_length);
  new_size_ = new_file_->Size();
  new_records_ = RecordsIn(new_size_, new_length);
  new_map_ = std::make_unique<RecordMap>(*new_file_, new_size_);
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

bool ReviewBoard::LeftOut(long n, const SideRecord& fresh, long m,
                          const SideRecord& old) const {
  switch (pairing_) {
    case Pairing::kDefault:
      return false;
    case Pairing::kUsers:
      return fresh.user_id() == old.user_id();
    case Pairing::kWithin:
      return m >= n;
  }
  return false;
}

bool PairExists(const ReviewBoard& board, long n, long m) {
  if (n < 1 || m < 1 || n > board.new_records() || m > board.old_records()) {
    return false;
  }
  if (board.pairing() == Pairing::kWithin && m >= n) return false;
  if (board.pairing() == Pairing::kUsers) {
    SideRecord fresh, old;
    board.ReadNew(n, fresh);
    board.ReadOld(m, old);
    if (board.LeftOut(n, fresh, m, old)) return false;
  }
  return true;
}

}  // namespace bbs

#include "common/record_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/input_watch.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

RecordFile::RecordFile(std::string name, int fd, FileIdentity identity,
                       int record_length, const struct stat& opened,
                       InputWatch& watch)
    : OpenFile(Role::kRecord, std::move(name), fd, std::move(identity)),
      record_length_(record_length),
      opened_(opened),
      watch_(watch),
      block_records_(std::max<size_t>(1, kBlockBytes / size_t(record_length))) {
  watch_.Add(*this);
}

RecordFile::~RecordFile() { watch_.Remove(*this); }

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool RecordFile::ChangedSinceOpening() {
  struct stat now;
  if (os().Fstat(fd(), &now) != 0) {
    Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  }
  if (now.st_size != opened_.st_size ||
      !SameTime(now.st_mtim, opened_.st_mtim)) {
    return true;
  }
  // Renaming another file over the name, or removing it, moves the change
  // time and the link count of this one and leaves its bytes.
  return !SameTime(now.st_ctim, opened_.st_ctim) &&
         now.st_nlink == opened_.st_nlink;
}

Failure RecordFile::ChangeFailure() const {
  return Failure{std::string(msg::kAccessError),
                 Place("reading") + ", which changed while the run read it"};
}

void RecordFile::Close() {
  InputCheck check = fd() >= 0 ? watch_.Check() : InputCheck{};
  watch_.Remove(*this);
  Abandon();
  if (check.to_raise) throw *check.to_raise;
}

void RecordFile::set_block_records(size_t records) {
  block_records_ = std::max<size_t>(1, records);
  block_first_ = 0;
  block_bytes_ = 0;
}

off_t RecordFile::Size() {
  struct stat st;
  if (os().Fstat(fd(), &st) != 0) {
    Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  }
  return st.st_size;
}

void RecordFile::ReadBlock(long n, const std::string& place) {
  block_.resize(block_records_ * size_t(record_length_));
  block_first_ = 0;
  block_bytes_ = 0;
  off_t offset = off_t(n - 1) * record_length_;
  size_t got = 0;
  while (got < block_.size()) {
    ssize_t k = os().Pread(fd(), block_.data() + got, block_.size() - got,
                           offset + off_t(got));
    if (k < 0) Fail(ErrorMessage(errno, Action::kRead), place);
    if (k == 0) break;
    got += size_t(k);
  }
  block_first_ = n;
  block_bytes_ = got;
}

std::string RecordFile::ReadPlace(long n) const {
  return Place("reading record " + std::to_string(n) + " of");
}

void RecordFile::FailRead(long n, size_t image_size) const {
  if (n < 1) Fail(msg::kBadRecordNumber, ReadPlace(n));
  (void)image_size;  // longer than a record
  Fail(msg::kBadRecordLength, ReadPlace(n));
}

size_t RecordFile::Read(long n, std::span<char> image) {
  WatchKeyboard();
  CheckRead(n, image.size());
  // A record the block holds only in part is read afresh: the file may
  // have grown since.
  size_t start = size_t(n - block_first_) * size_t(record_length_);
  if (block_first_ == 0 || n < block_first_ ||
      size_t(n - block_first_) >= block_records_ ||
      start + image.size() > block_bytes_) {
    ReadBlock(n, ReadPlace(n));
    start = 0;
  }
  size_t got = std::min(image.size(), block_bytes_ - start);
  std::memcpy(image.data(), block_.data() + start, got);
  std::memset(image.data() + got, 0, image.size() - got);
  eof_ = got < image.size();
  // A walk ends at the file's end: a file that changed under it ends the
  // run here rather than at the next write-out, which may be far off.
  if (eof_) {
    InputCheck check = watch_.Check();
    if (check.to_raise) throw *check.to_raise;
  }
  return got;
}

}  // namespace bbs

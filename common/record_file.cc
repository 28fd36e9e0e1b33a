#include "common/record_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The bytes the checksum reads at a time.
constexpr size_t kSumBlock = 256 * 1024;
// How often the opening's checksum is taken again for a file that changed
// while it was read.
constexpr int kOpeningSumAttempts = 3;

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_nlink == b.st_nlink &&
         SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

}  // namespace

std::optional<uint64_t> RecordFile::SumOfBytes(off_t size) {
  std::vector<char> bytes(kSumBlock);
  uint64_t sum = uint64_t(size);
  for (off_t at = 0; at < size;) {
    // Whole blocks, however the reads come, so that the same bytes always
    // give the same sum.
    size_t want = size_t(std::min<off_t>(size - at, off_t(bytes.size())));
    size_t got = 0;
    while (got < want) {
      ssize_t k =
          os().Pread(fd(), bytes.data() + got, want - got, at + off_t(got));
      if (k < 0) return std::nullopt;
      if (k == 0) return ~sum;  // cut short: not the bytes of the opening
      got += size_t(k);
    }
    uint64_t block = std::hash<std::string_view>{}({bytes.data(), got});
    sum = (sum ^ block) * 0x9e3779b97f4a7c15u + uint64_t(at);
    at += off_t(got);
  }
  return sum;
}

void RecordFile::TakeOpeningSum() {
  for (int attempt = 1; attempt <= kOpeningSumAttempts; ++attempt) {
    std::optional<uint64_t> sum = SumOfBytes(opened_.st_size);
    struct stat after;
    // A file that cannot be read (opened with write access alone) or
    // looked at fails at the run's own read of it; until then it is
    // watched without the sum.
    if (!sum || os().Fstat(fd(), &after) != 0) return;
    if (SameStatus(after, opened_)) {
      opening_sum_ = *sum;
      have_opening_sum_ = true;
      bytes_checked_at_ = opened_.st_ctim;
      return;
    }
    // Nothing of it has been read yet: the run reads the file as it is
    // once it holds still.
    opened_ = after;
  }
  // Told through the watch, so that the closing does not tell it again.
  InputCheck check = watch_.Check();
  throw check.to_raise ? *check.to_raise : ChangeFailure();
}

bool RecordFile::SameBytesAsOpened(const struct stat& now) {
  // Without the opening's checksum (a read of it failed), as before it.
  if (!have_opening_sum_) return true;
  if (SameTime(now.st_ctim, bytes_checked_at_)) return true;
  std::optional<uint64_t> sum = SumOfBytes(opened_.st_size);
  if (!sum) Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  if (*sum != opening_sum_) return false;
  struct stat after;
  if (os().Fstat(fd(), &after) != 0) {
    Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  }
  // Found as opened at this change time; one that moved during the read
  // is looked at again next time.
  if (SameStatus(after, now)) bytes_checked_at_ = now.st_ctim;
  return true;
}

bool RecordFile::ChangedSinceOpening() {
  struct stat now;
  if (os().Fstat(fd(), &now) != 0) {
    Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  }
  if (now.st_size != opened_.st_size ||
      !SameTime(now.st_mtim, opened_.st_mtim)) {
    return true;
  }
  if (SameTime(now.st_ctim, opened_.st_ctim)) return false;
  // The change time moved: a change of the file's mode or name, or of its
  // bytes with the modification time put back afterwards...
  if (now.st_nlink == opened_.st_nlink) return true;
  // ...or with the link count, by another file renamed over the name or
  // the name removed, which leave the bytes as they were; after a rewrite
  // they are not, whatever the times say.
  return !SameBytesAsOpened(now);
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

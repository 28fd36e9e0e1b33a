#include "common/report_writer.h"

#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

ReportWriter::ReportWriter(Role role, std::string name, int fd,
                           FileIdentity identity, off_t position)
    : OpenFile(role, std::move(name), fd, std::move(identity)),
      position_(position),
      pending_emptying_(role == Role::kWriting) {}

void ReportWriter::PutAcrossWriteOuts(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) WriteOut();
    size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ReportWriter::Count() {
  // A carriage return sets the count to 0; every byte of code 32 or above
  // adds one. What is left to count is mostly an item or two.
  const char* from = buffer_.data() + counted_;
  const char* end = buffer_.data() + used_;
  if (size_t(end - from) > 256) {
    if (const void* cr = ::memrchr(from, '\r', size_t(end - from))) {
      column_ = 0;
      from = static_cast<const char*>(cr) + 1;
    }
  }
  unsigned column = column_;
  for (const char* at = from; at < end; ++at) {
    unsigned char c = static_cast<unsigned char>(*at);
    column = c == '\r' ? 0 : column + (c >= 32);
  }
  column_ = uint8_t(column);
  counted_ = used_;
}

// Blanks that fit the buffer simply add to the count.
void ReportWriter::PutBlanks(int count) {
  static constexpr std::string_view kBlanks =
      "                                                                "
      "                                                                ";
  while (count > 0) {
    size_t n = std::min(size_t(count), kBlanks.size());
    if (counted_ != used_) Count();
    if (n <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, kBlanks.data(), n);
      used_ += n;
      column_ = uint8_t(column_ + n);
      counted_ = used_;
    } else {
      Put(kBlanks.substr(0, n));
    }
    count -= int(n);
  }
}

ReportWriter& ReportWriter::Zone(std::string_view item) {
  Write(item);
  Count();
  PutBlanks(kZoneWidth - column_ % kZoneWidth);
  return *this;
}

ReportWriter& ReportWriter::ColumnStop(int c) {
  BeginStep();
  int target = c < 1 ? 0 : c - 1;
  Count();
  if (column_ > target) {
    Put("\r\n");
    Count();
  }
  PutBlanks(target - column_);
  return *this;
}

// A failed write-out loses its bytes and the file receives nothing more:
// the descriptor is given up before the failure is raised.
void ReportWriter::WriteOut() {
  auto failed = [&](std::string_view message) {
    used_ = counted_ = 0;
    Abandon();
    Fail(message, Place("writing"));
  };
  if (fd() < 0) return;
  Count();
  if (pending_emptying_) {
    if (os().Ftruncate(fd(), 0) != 0) {
      failed(ErrorMessage(errno, Action::kWrite));
    }
    pending_emptying_ = false;
  }
  if (used_ == 0) return;
  ssize_t stored = os().Pwrite(fd(), buffer_.data(), used_, position_);
  if (stored < 0) failed(ErrorMessage(errno, Action::kWrite));
  if (size_t(stored) < used_) failed(msg::kDiskFull);
  position_ += stored;
  used_ = counted_ = 0;
}

void ReportWriter::Close() {
  WriteOut();
  // The descriptor is gone whatever close() says; an error means the data
  // may not have reached the disk.
  if (ReleaseDescriptor() != 0) {
    Fail(ErrorMessage(errno, Action::kClose), Place("closing"));
  }
}

}  // namespace bbs

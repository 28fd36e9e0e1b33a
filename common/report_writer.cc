#include "common/report_writer.h"

#include <cerrno>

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

void ReportWriter::BeginStep() {
  if (in_line_) return;
  WatchKeyboard();
  in_line_ = true;
}

void ReportWriter::Put(char c) {
  if (used_ == buffer_.size()) WriteOut();
  buffer_[used_++] = c;
  if (c == '\r') {
    column_ = 0;
  } else if (static_cast<unsigned char>(c) >= 32) {
    ++column_;
  }
}

ReportWriter& ReportWriter::Write(std::string_view item) {
  BeginStep();
  for (char c : item) Put(c);
  return *this;
}

ReportWriter& ReportWriter::Zone(std::string_view item) {
  Write(item);
  for (int n = kZoneWidth - column_ % kZoneWidth; n > 0; --n) Put(' ');
  return *this;
}

ReportWriter& ReportWriter::Line(std::string_view item) {
  Write(item);
  Put('\r');
  Put('\n');
  in_line_ = false;
  return *this;
}

ReportWriter& ReportWriter::ColumnStop(int c) {
  BeginStep();
  int target = c < 1 ? 0 : c - 1;
  if (column_ > target) {
    Put('\r');
    Put('\n');
  }
  for (int n = target - column_; n > 0; --n) Put(' ');
  return *this;
}

// A failed write-out loses its bytes and the file receives nothing more:
// the descriptor is given up before the failure is raised.
void ReportWriter::WriteOut() {
  auto failed = [&](std::string_view message) {
    used_ = 0;
    Abandon();
    Fail(message, Place("writing"));
  };
  if (fd() < 0) return;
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
  used_ = 0;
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

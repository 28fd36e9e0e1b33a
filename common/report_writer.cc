#include "common/report_writer.h"

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

ReportWriter::ReportWriter(Role role, std::string name, int fd,
                           FileIdentity identity, off_t position,
                           off_t kept_length)
    : OpenFile(role, std::move(name), fd, std::move(identity)),
      position_(position),
      kept_length_(kept_length),
      whole_lines_end_(position),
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

void ReportWriter::WriteOut() {
  if (fd() < 0) return;
  if (pending_emptying_) {
    if (os().Ftruncate(fd(), 0) != 0) {
      WriteOutFailed(ErrorMessage(errno, Action::kWrite), 0);
    }
    pending_emptying_ = false;
  }
  if (used_ == 0) return;
  ssize_t stored = os().Pwrite(fd(), buffer_.data(), used_, position_);
  if (stored < 0) WriteOutFailed(ErrorMessage(errno, Action::kWrite), 0);
  if (size_t(stored) < used_) WriteOutFailed(msg::kDiskFull, size_t(stored));
  NoteStored(used_);
  position_ += stored;
  used_ = 0;
}

void ReportWriter::NoteStored(size_t stored) {
  for (size_t i = stored; i > 0; --i) {
    char before = i >= 2 ? buffer_[i - 2] : last_stored_;
    if (buffer_[i - 1] == '\n' && before == '\r') {
      whole_lines_end_ = position_ + off_t(i);
      break;
    }
  }
  if (stored > 0) last_stored_ = buffer_[stored - 1];
}

// The bytes of the failed write-out are lost except the whole lines the
// disk took of them; the file receives nothing more.
void ReportWriter::WriteOutFailed(std::string_view message, size_t stored) {
  NoteStored(stored);
  off_t end = position_ + off_t(stored);
  off_t cut = std::max(whole_lines_end_, kept_length_);
  used_ = 0;
  if (end > cut && os().Ftruncate(fd(), cut) != 0) {
    cut_back_failure_ =
        Failure{std::string(ErrorMessage(errno, Action::kWrite)),
                Place("cutting back")};
  }
  Abandon();
  Fail(message, Place("writing"));
}

void ReportWriter::LeaveIfUntouched() {
  if (!pending_emptying_) return;
  used_ = 0;
  Abandon();
}

void ReportWriter::Close() {
  WriteOut();
  // The descriptor is gone whatever close() says; an error means the data
  // may not have reached the disk.
  if (ReleaseDescriptor() != 0) {
    Fail(ErrorMessage(errno, Action::kClose), Place("closing"));
  }
  if (cut_back_failure_) {
    Failure failure = std::move(*cut_back_failure_);
    cut_back_failure_.reset();
    throw failure;
  }
}

}  // namespace bbs

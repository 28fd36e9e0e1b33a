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
                           FileIdentity identity, off_t position, off_t length,
                           std::string written_over, InputWatch* inputs)
    : OpenFile(role, std::move(name), fd, std::move(identity)),
      position_(position),
      start_(position),
      length_(length),
      written_over_(std::move(written_over)),
      end_(position),
      inputs_(inputs),
      whole_lines_end_(position),
      pending_emptying_(role == Role::kWriting) {}

ReportWriter::~ReportWriter() {
  if (!lead_) return;
  // Gone without a proper closing: what it led must not be written.
  if (fd() >= 0) lead_->failed = true;
  lead_->writer = nullptr;
}

void ReportWriter::WriteOutAfter(ReportWriter& leader) {
  if (!leader.lead_) {
    leader.lead_ = std::make_shared<Lead>();
    leader.lead_->writer = &leader;
    leader.synced_ = true;
  }
  leader_ = leader.lead_;
}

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

void ReportWriter::WriteOut() {
  if (fd() < 0) {
    used_ = counted_ = 0;  // given up: nothing more reaches the file
    block_ends_.clear();
    return;
  }
  Count();
  if (pending_emptying_) {
    if (os().Ftruncate(fd(), 0) != 0) {
      WriteOutFailed(ErrorMessage(errno, Action::kWrite), 0);
    }
    pending_emptying_ = false;
  }
  if (used_ == 0) return;
  WriteOutLeader();
  if (fd() < 0) return;
  CheckInputs();
  if (fd() < 0) return;
  ssize_t stored = os().Pwrite(fd(), buffer_.data(), used_, position_);
  if (stored < 0) WriteOutFailed(ErrorMessage(errno, Action::kWrite), 0);
  if (size_t(stored) < used_) WriteOutFailed(msg::kDiskFull, size_t(stored));
  NoteStored(used_);
  position_ += stored;
  end_ = std::max(end_, position_);
  used_ = counted_ = 0;
  block_ends_.clear();
  if (synced_ && os().Fsync(fd()) != 0) SyncFailed(errno);
}

void ReportWriter::WriteOutLeader() {
  if (!leader_) return;
  try {
    if (leader_->writer != nullptr) leader_->writer->WriteOut();
  } catch (const Failure&) {
    CutBack(end_);
    GiveUp();
    throw;
  }
  if (!leader_->failed) return;
  CutBack(end_);
  GiveUp();
}

void ReportWriter::GiveUp() {
  if (lead_) lead_->failed = true;
  Abandon();
}

// Whether what was written reached the disk is not known: the file
// receives nothing more, and what follows it nothing either.
void ReportWriter::SyncFailed(int err) {
  GiveUp();
  Fail(ErrorMessage(err, Action::kWrite), Place("writing"));
}

void ReportWriter::CheckInputs() {
  if (inputs_ == nullptr) return;
  InputCheck check = inputs_->Check();
  if (check.steady) return;
  CutBack(end_);
  GiveUp();
  if (check.to_raise) throw *check.to_raise;
}

void ReportWriter::NoteStored(size_t stored) {
  if (blocks_) {
    auto last =
        std::upper_bound(block_ends_.begin(), block_ends_.end(), stored);
    if (last != block_ends_.begin()) {
      whole_lines_end_ = position_ + off_t(*(last - 1));
    }
    return;
  }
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
  CutBack(std::max(end_, position_ + off_t(stored)));
  GiveUp();
  Fail(message, Place("writing"));
}

void ReportWriter::CutBack(off_t end) {
  used_ = counted_ = 0;
  block_ends_.clear();
  if (end <= start_) return;            // nothing of this run is in the file
  off_t held = std::max(end, length_);  // the file's length now
  off_t cut = whole_lines_end_;
  if (whole_lines_end_ == start_ && !written_over_.empty()) {
    // Not one whole line got in: what was written over is put back. Should
    // that fail, the file is cut at the append position instead.
    size_t back =
        std::min(written_over_.size(), size_t(std::min(end, length_) - start_));
    if (os().Pwrite(fd(), written_over_.data(), back, start_) ==
        ssize_t(back)) {
      cut = length_;
    }
  }
  if (held > cut && os().Ftruncate(fd(), cut) != 0) {
    cut_back_failure_ =
        Failure{std::string(ErrorMessage(errno, Action::kWrite)),
                Place("cutting back")};
  }
}

void ReportWriter::LeaveIfUntouched() {
  if (!pending_emptying_) return;
  used_ = counted_ = 0;
  block_ends_.clear();
  Abandon();
}

void ReportWriter::Close() {
  try {
    CloseKeepingWholeBlocks();
  } catch (const Failure&) {
    if (lead_) lead_->failed = true;
    throw;
  }
  if (lead_) lead_->writer = nullptr;
}

void ReportWriter::CloseKeepingWholeBlocks() {
  if (blocks_) {
    // A block begun and not ended is not written.
    used_ = block_ends_.empty() ? 0 : block_ends_.back();
    counted_ = std::min(counted_, used_);
  }
  WriteOut();
  // Even with nothing left to write: a run whose input changed after its
  // last write-out may have missed lines.
  if (fd() >= 0) CheckInputs();
  // Nor what an earlier write-out stored of it.
  if (fd() >= 0 && blocks_ && end_ > whole_lines_end_) CutBack(end_);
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

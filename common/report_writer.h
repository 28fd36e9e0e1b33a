// Writes the lines of a report or letter to a file opened for writing or
// appending.
//
// Items are written exactly as given. The column count follows every byte:
// a carriage return sets it to 0, a byte of code 32 or above adds one, any
// other control byte leaves it; it runs modulo 256. Output collects in a
// 64 KiB buffer and is written out when a byte finds the buffer full and at
// closing, all of it with one system call.
// A file opened for writing is emptied at its first write-out (at the
// latest at closing), so until then it keeps its old content.
//
// A write-out that fails (a full disk, the file-size limit, an I/O error)
// leaves the file ending with a whole line, and it receives nothing more: it
// is cut back to the end of the last whole line of this run it holds. An
// appended file keeps at least what it held up to its append position; when
// no whole line of the run got in, the bytes the run wrote over there (from
// a Ctrl-Z on, 128 at most) are put back, so the file is as it was, its end
// mark included. A cut-back that fails is raised as a failure of its own
// when the file is closed.
//
// Before each write-out and at closing the writer asks the run's input
// watch (input_watch.h) whether an input changed; if one did, the file is
// cut back the same way, nothing made since the last write-out is written,
// and the change is raised (once in a run).
//
// Writing one line is one step of a run: the keyboard watch runs before
// the first byte of each line, never inside one.
//
// A file kept in whole blocks (KeepWholeBlocks: welcomer's letters, one
// block a letter) is cut back to the end of its last whole block instead of
// its last whole line, and its closing writes nothing of a block that was
// begun and not ended, and takes back what of it an earlier write-out
// stored: whatever ends the run, the file holds whole blocks after what it
// held before.
//
// A file written after another (WriteOutAfter: the letters after the
// password list) has that leader written out and synced to the disk before
// each of its own write-outs, so nothing of it reaches the disk before what
// it depends on is there for good. Once the leader has failed, the file
// receives nothing more: it is cut back and given up without a word of its
// own, the leader's failure being the one to tell.
#ifndef BBS_COMMON_REPORT_WRITER_H_
#define BBS_COMMON_REPORT_WRITER_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/input_watch.h"
#include "common/keyboard_watch.h"
#include "common/open_file.h"

namespace bbs {

class ReportWriter : public OpenFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  static constexpr int kZoneWidth = 14;

  // `position` is where writing starts: 0, or the append position;
  // `length` the file's length at opening, for a file appended to, and
  // `written_over` its bytes from `position` to there. `inputs` (which
  // must outlive the writer, or be nullptr) is asked before each write-out.
  ReportWriter(Role role, std::string name, int fd, FileIdentity identity,
               off_t position, off_t length = 0, std::string written_over = {},
               InputWatch* inputs = nullptr);
  ~ReportWriter() override;

  // From now on the file is kept in whole blocks, each ended by EndBlock.
  void KeepWholeBlocks() { blocks_ = true; }
  // What has been written so far is a whole block.
  void EndBlock() {
    if (blocks_) block_ends_.push_back(used_);
  }
  // `leader` (another open writer, given before either has written
  // anything) reaches the disk, synced, before each write-out of this file.
  void WriteOutAfter(ReportWriter& leader);

  // The item, joined: nothing after it.
  ReportWriter& Write(std::string_view item) {
    BeginStep();
    Put(item);
    return *this;
  }
  // The item, then blanks up to the next column of the form 14 × k + 1:
  // from 1 to 14 of them.
  ReportWriter& Zone(std::string_view item = {});
  // The item, then carriage return and line feed.
  ReportWriter& Line(std::string_view item = {}) {
    Write(item);
    Put("\r\n");
    // Whatever came before, the line end leaves the count at 0.
    column_ = 0;
    counted_ = used_;
    in_line_ = false;
    return *this;
  }
  // Blanks up to column c (from 1), so the next byte lands there; a line end
  // first when the line is already beyond it. A column below 1 counts as 1.
  ReportWriter& ColumnStop(int c);

  // The column count; the next byte lands in column column() + 1.
  int column() {
    Count();
    return column_;
  }

 private:
  // The keyboard watch, when a new line begins.
  void BeginStep() {
    if (in_line_) return;
    WatchKeyboard();
    in_line_ = true;
  }
  // Copies `bytes` into the buffer; what does not fit waits for a
  // write-out.
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty item may have no bytes at all
    if (bytes.size() <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      PutAcrossWriteOuts(bytes);
    }
  }
  void PutAcrossWriteOuts(std::string_view bytes);
  // Brings the column count up to the end of the buffer. The count is
  // taken only when it is needed (a zone, a column stop, a write-out), so
  // that most bytes are merely copied.
  void Count();
  void PutBlanks(int count);
  // The one place where the buffer goes to the file.
  void WriteOut();
  // Notes where the last line end among the first `stored` bytes of the
  // buffer lands in the file, once they are there.
  void NoteStored(size_t stored);
  // Ends a failed write-out that stored `stored` bytes: the file is cut back
  // to its last whole line and given up, and `message` raised.
  [[noreturn]] void WriteOutFailed(std::string_view message, size_t stored);
  // Drops the buffer and leaves the file on its last whole line of this
  // run, or as it was when none got in, given the end of the run's bytes in
  // the file; a failure to do so is kept for the closing.
  void CutBack(off_t end);
  // Asks the input watch; when an input changed or could not be looked at,
  // the file is cut back and given up, and the failure raised if it is
  // this writer's to tell.
  void CheckInputs();
  // The leader written out first; when it failed or fails, this file is
  // cut back and given up.
  void WriteOutLeader();
  // Drops the descriptor after a failure; a file that others follow tells
  // them so.
  void GiveUp();
  [[noreturn]] void SyncFailed(int err);
  void Close() override;
  void CloseKeepingWholeBlocks();
  void WriteOutPending() override { WriteOut(); }
  void LeaveIfUntouched() override;
  bool HasFailureToRaise() const override {
    return cut_back_failure_.has_value();
  }

  std::array<char, kBufferSize> buffer_;
  size_t used_ = 0;
  size_t counted_ = 0;  // the buffer's bytes that the column count follows
  off_t position_;
  const off_t start_;         // where this run's bytes begin in the file
  off_t length_;              // the file's length at opening, for an append
  std::string written_over_;  // its bytes from start_ to length_
  off_t end_;                 // the end of this run's bytes in the file
  InputWatch* inputs_;
  off_t whole_lines_end_;  // in the file: the end of its last whole line
  char last_stored_ = 0;   // the byte before position_, when one was written
  std::optional<Failure> cut_back_failure_;
  bool pending_emptying_;
  uint8_t column_ = 0;
  bool in_line_ = false;

  // Kept in whole blocks: whole_lines_end_ is then the end of the last
  // whole block in the file, and block_ends_ the ends of those in the
  // buffer, in order.
  bool blocks_ = false;
  std::vector<size_t> block_ends_;
  // A leader and the files that follow it share this: which writer leads
  // while it is open, and whether it failed.
  struct Lead {
    ReportWriter* writer = nullptr;
    bool failed = false;
  };
  std::shared_ptr<Lead> lead_;    // the one this file leads
  std::shared_ptr<Lead> leader_;  // the one this file follows
  bool synced_ = false;           // each write-out synced to the disk
};

}  // namespace bbs

#endif  // BBS_COMMON_REPORT_WRITER_H_

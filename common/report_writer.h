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
// Writing one line is one step of a run: the keyboard watch runs before
// the first byte of each line, never inside one.
#ifndef BBS_COMMON_REPORT_WRITER_H_
#define BBS_COMMON_REPORT_WRITER_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/keyboard_watch.h"
#include "common/open_file.h"

namespace bbs {

class ReportWriter : public OpenFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  static constexpr int kZoneWidth = 14;

  // `position` is where writing starts: 0, or the append position.
  ReportWriter(Role role, std::string name, int fd, FileIdentity identity,
               off_t position);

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
  void Close() override;
  void WriteOutPending() override { WriteOut(); }

  std::array<char, kBufferSize> buffer_;
  size_t used_ = 0;
  size_t counted_ = 0;  // the buffer's bytes that the column count follows
  off_t position_;
  bool pending_emptying_;
  uint8_t column_ = 0;
  bool in_line_ = false;
};

}  // namespace bbs

#endif  // BBS_COMMON_REPORT_WRITER_H_

// Reads lines and comma-separated items from a text file opened for reading.
//
// The file's data ends at its physical end or at its first Ctrl-Z, which is
// never delivered; nothing behind it is read. NUL bytes are dropped wherever
// they occur. A carriage return ends a line, and takes a line feed directly
// after it along; a carriage return that directly follows a line feed ends
// nothing and is an ordinary character. Neither a line nor an item has a
// length limit other than memory ("Out of string space").
#ifndef BBS_COMMON_TEXT_READER_H_
#define BBS_COMMON_TEXT_READER_H_

#include <sys/types.h>

#include <array>
#include <string>

#include "common/open_file.h"

namespace bbs {

class TextReader : public OpenFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  TextReader(std::string name, int fd, FileIdentity identity);

  // True while at least one byte, a NUL included, is left before the end of
  // the data. Consumes nothing.
  bool MoreData();

  // One line, without the carriage return (and line feed) that ends it.
  // Blanks, tabs, commas, quotes and line feeds not taken by a line end stay
  // as they are. A last line without a line end is read like any other.
  // Fails with "Input past end of file" when no data is left.
  std::string ReadLine();

  // One item:
  //   "quoted"  everything up to the next double quote (or the end), commas
  //             and line ends included; blanks after it are skipped, and a
  //             comma or a line end after those is consumed.
  //   unquoted  up to the next comma or line end (consumed) or the end;
  //             line feeds are left out; leading blanks and tabs and trailing
  //             blanks are trimmed.
  // An empty line, or one of blanks, gives an empty item. Fails with "Input
  // past end of file" when only blanks are left.
  std::string ReadItem();

 private:
  static constexpr int kEnd = -1;

  // The next byte of the data, or kEnd; PeekRaw counts NULs, Peek consumes
  // them first.
  int PeekRaw();
  int Peek();
  void Take() { ++at_; }
  void SkipBlanks();
  // A line end at the current byte: a carriage return, unless it directly
  // follows a line feed. Consumes it with a line feed behind it.
  bool TakeLineEnd(bool after_line_feed);
  std::string QuotedItem();
  std::string UnquotedItem();
  // Refills the buffer from the file; false at the physical end. A read
  // that brings less than a full buffer has met the end of the file.
  bool Fill();

  std::array<char, kBufferSize> buffer_;
  size_t used_ = 0;
  size_t at_ = 0;
  off_t position_ = 0;  // of the next fill in the file
  bool ended_ = false;  // the physical end or a Ctrl-Z has been reached
};

}  // namespace bbs

#endif  // BBS_COMMON_TEXT_READER_H_

// A file of fixed-length records, read by record number.
#ifndef BBS_COMMON_RECORD_FILE_H_
#define BBS_COMMON_RECORD_FILE_H_

#include <cstddef>
#include <span>

#include "common/open_file.h"

namespace bbs {

class RecordFile : public OpenFile {
 public:
  RecordFile(std::string name, int fd, FileIdentity identity,
             int record_length);

  // Reads the first image.size() bytes of record n (from 1) into `image`,
  // with zero bytes in place of any the file does not hold, and returns how
  // many bytes came from the file: 0 for a record wholly beyond the end.
  // One positioned read; the file is never changed. Fails with "Bad record
  // number" for n below 1 and "Bad record length" for an image longer than
  // a record.
  size_t Read(long n, std::span<char> image);

  // True exactly when the last read did not fill its image; false after
  // opening, even for an empty file.
  bool eof() const { return eof_; }
  long last_record() const { return last_record_; }
  int record_length() const { return record_length_; }

 private:
  int record_length_;
  bool eof_ = false;
  long last_record_ = 0;
};

}  // namespace bbs

#endif  // BBS_COMMON_RECORD_FILE_H_

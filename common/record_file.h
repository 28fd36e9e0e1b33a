// A file of fixed-length records, read by record number.
//
// Records are brought in by blocks: a read of a record that the last block
// does not hold wholly reads a block of whole records starting at it, so a
// walk from record 1 upwards makes one system call per block. A block of
// one record reads each record with a system call of its own.
//
// The file is watched (input_watch.h): the run reads the file as it was
// when it was opened, or ends with "Path/File access error" saying that it
// changed while the run read it. Besides the outputs' write-outs, a read
// that reaches the end of the file looks, so a walk over a file that
// changed stops at the end of the walk.
#ifndef BBS_COMMON_RECORD_FILE_H_
#define BBS_COMMON_RECORD_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/open_file.h"

namespace bbs {

class InputWatch;
class RecordMap;

class RecordFile : public OpenFile {
 public:
  // The bytes a block holds unless set_block_records says otherwise.
  static constexpr size_t kBlockBytes = 256 * 1024;

  // `opened` is the file's status at opening; `watch` (which must outlive
  // the file) watches it from now until it is closed.
  RecordFile(std::string name, int fd, FileIdentity identity, int record_length,
             const struct stat& opened, InputWatch& watch);
  ~RecordFile() override;

  // Reads the first image.size() bytes of record n (from 1) into `image`,
  // with zero bytes in place of any the file does not hold, and returns how
  // many bytes came from the file: 0 for a record wholly beyond the end.
  // The file is never changed. Fails with "Bad record number" for n below
  // 1 and "Bad record length" for an image longer than a record.
  size_t Read(long n, std::span<char> image);

  // The records each block read brings in from now on (at least 1).
  void set_block_records(size_t records);

  // The file's size in bytes now.
  off_t Size();

  // True exactly when the last read did not fill its image; false after
  // opening, even for an empty file.
  bool eof() const { return eof_; }
  int record_length() const { return record_length_; }

  // Takes the checksum of the bytes as opened, which tells a name removed
  // or renamed over from a change of the bytes (input_watch.h): called
  // once, right after opening. A file that changes meanwhile is taken as
  // it is once it holds still; one that never does ends the run with the
  // change.
  void TakeOpeningSum();

  // Whether the file has changed since it was opened (input_watch.h); fails
  // when the file cannot be looked at.
  bool ChangedSinceOpening();
  // The failure that ends a run whose input changed.
  Failure ChangeFailure() const;

 private:
  friend class RecordMap;

  // Releases the file; fails when it changed while the run read it.
  void Close() override;

  // The place of a failed read of record n: "reading record N of NAME".
  std::string ReadPlace(long n) const;
  // Fails as Read does for a bad record number or image length; inline, as
  // it runs for every record read.
  void CheckRead(long n, size_t image_size) const {
    if (n < 1 || image_size > size_t(record_length_)) FailRead(n, image_size);
  }
  [[noreturn]] void FailRead(long n, size_t image_size) const;

  // Reads the block that starts with record n.
  void ReadBlock(long n, const std::string& place);

  // The checksum of the file's first `size` bytes as they are now, read apart
  // from the block of records; none when a read fails (errno tells).
  std::optional<uint64_t> SumOfBytes(off_t size);
  // Whether the bytes are still those of the opening, when the change time
  // moved with the link count.
  bool SameBytesAsOpened(const struct stat& now);

  int record_length_;
  struct stat opened_;
  InputWatch& watch_;
  bool have_opening_sum_ = false;
  uint64_t opening_sum_ = 0;
  // The last change time at which the bytes were found as opened.
  struct timespec bytes_checked_at_ = {};
  bool eof_ = false;
  size_t block_records_;
  std::vector<char> block_;
  long block_first_ = 0;    // the record the block starts with; 0 for none
  size_t block_bytes_ = 0;  // how many of its bytes came from the file
};

}  // namespace bbs

#endif  // BBS_COMMON_RECORD_FILE_H_

// Reads records of a record file in any order without a system call each:
// the file's first `size` bytes are mapped read-only, and a record is
// copied out of the mapping.
//
// Another program may change the file while the mapping lives: the
// mapping shows the file as it is now, a cut inside the last page reads as
// zero bytes and touching a page beyond the new end raises SIGBUS. The
// file's watch (input_watch.h) keeps such bytes out of every output; the
// copy is guarded, so a page that is gone ends the run at once with the
// change ("Path/File access error"), and a page the disk cannot deliver
// with "Device I/O error", in place of a crash. Where the file cannot be
// mapped, each record is read with a system call.
#ifndef BBS_COMMON_RECORD_MAP_H_
#define BBS_COMMON_RECORD_MAP_H_

#include <sys/types.h>

#include <cstddef>
#include <span>

#include "common/record_file.h"

namespace bbs {

class RecordMap {
 public:
  // Maps the first `size` bytes of `file`, which must stay open while the
  // map lives.
  RecordMap(RecordFile& file, off_t size);
  ~RecordMap();
  RecordMap(const RecordMap&) = delete;
  RecordMap& operator=(const RecordMap&) = delete;

  // The first image.size() bytes of record n (from 1), with zero bytes in
  // place of any that lie beyond `size`. Fails like RecordFile::Read for a
  // bad record number or image length.
  void Read(long n, std::span<char> image);

  // As Read, without looking at the keyboard first: for worker threads,
  // whose starter watches the keyboard between their blocks. Several
  // threads may read at once when the file is mapped.
  void ReadUnwatched(long n, std::span<char> image);

  // Whether the file is mapped (else each read is a system call of the
  // one RecordFile, which only one thread may use).
  bool mapped() const { return data_ != nullptr; }

  // Asks the processor to bring record n toward its caches; a hint that
  // never faults, whatever became of the file.
  void Prefetch(long n) const {
    size_t start = size_t(n - 1) * size_t(file_.record_length());
    if (data_ == nullptr || n < 1 || start >= mapped_) return;
    for (size_t at = 0; at < size_t(file_.record_length()); at += 64) {
      __builtin_prefetch(data_ + start + at);
    }
  }

 private:
  [[noreturn]] void Unreadable(long n);

  RecordFile& file_;
  off_t size_;
  const char* data_ = nullptr;  // nullptr when not mapped
  size_t mapped_ = 0;
};

}  // namespace bbs

#endif  // BBS_COMMON_RECORD_MAP_H_

// Test support: an Os that forwards to the real calls but makes the Nth call
// of one kind fail with a chosen errno, or store fewer bytes than asked.
// It is installed for its lifetime.
#ifndef BBS_TESTING_FAULTY_OS_H_
#define BBS_TESTING_FAULTY_OS_H_

#include <array>
#include <cstddef>

#include "common/os.h"

namespace bbs {

class FaultyOs : public Os {
 public:
  enum Call {
    kOpen,
    kClose,
    kPread,
    kPwrite,
    kFtruncate,
    kFstat,
    kFchmod,
    kStat,
    kLstatx,
    kAccess,
    kFlock,
    kListDirectory,
    kFsync,
    kRename,
    kUnlink,
    kCallKinds
  };

  FaultyOs();
  ~FaultyOs() override;

  // The nth call (from 1) of `call` fails with `err`; 0 turns it off.
  void FailNth(Call call, int n, int err);
  // The nth pwrite stores only `stored` bytes.
  void ShortWriteNth(int n, size_t stored);
  int count(Call call) const { return counts_[call]; }

  int Open(const char* path, int flags, mode_t mode) override;
  int Close(int fd) override;
  ssize_t Pread(int fd, void* buf, size_t n, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) override;
  int Ftruncate(int fd, off_t length) override;
  int Fstat(int fd, struct stat* st) override;
  int Fchmod(int fd, mode_t mode) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstatx(const char* path, struct statx* st) override;
  int Access(const char* path, int mode) override;
  int Flock(int fd, int operation) override;
  bool ListDirectory(const char* path,
                     std::vector<std::string>* names) override;
  int Fsync(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;

 private:
  // Counts the call; true (errno set) when this one is to fail.
  bool Fails(Call call);

  std::array<int, kCallKinds> counts_{};
  std::array<int, kCallKinds> fail_at_{};
  std::array<int, kCallKinds> fail_errno_{};
  int short_write_at_ = 0;
  size_t short_write_bytes_ = 0;
};

}  // namespace bbs

#endif  // BBS_TESTING_FAULTY_OS_H_

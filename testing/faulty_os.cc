/*
 * Lets a test make one chosen operating system call fail while the rest reach the real system.
 * Each override first asks Fails, which counts the call and sets errno when its turn has come;
 * otherwise the call goes on to RealOs(). Destruction clears the installed pointer instead of
 * restoring an earlier one, so the lifetimes of two instances must not overlap.
 */
#include "testing/faulty_os.h"

#include <cerrno>

namespace bbs {

FaultyOs::FaultyOs() { SetOsForTesting(this); }
FaultyOs::~FaultyOs() { SetOsForTesting(nullptr); }

void FaultyOs::FailNth(Call call, int n, int err) {
  // Counted from now: after 3 opens, n = 2 picks the 5th. A new plan for the same kind replaces
  // the old one.
  fail_at_[call] = counts_[call] + n;
  if (n == 0) fail_at_[call] = 0;
  fail_errno_[call] = err;
}

void FaultyOs::ShortWriteNth(int n, size_t stored) {
  short_write_at_ = counts_[kPwrite] + n;
  short_write_bytes_ = stored;
}

bool FaultyOs::Fails(Call call) {
  ++counts_[call];
  // Equality makes the failure strike once; later calls of the kind go through.
  if (fail_at_[call] == 0 || counts_[call] != fail_at_[call]) return false;
  errno = fail_errno_[call];
  return true;
}

int FaultyOs::Open(const char* path, int flags, mode_t mode) {
  return Fails(kOpen) ? -1 : RealOs().Open(path, flags, mode);
}
int FaultyOs::Close(int fd) {
  if (Fails(kClose)) {
    // The real close may change errno, so the injected value is kept across it.
    int err = errno;
    RealOs().Close(fd);  // a failed close still gives the descriptor back
    errno = err;
    return -1;
  }
  return RealOs().Close(fd);
}
ssize_t FaultyOs::Pread(int fd, void* buf, size_t n, off_t offset) {
  return Fails(kPread) ? -1 : RealOs().Pread(fd, buf, n, offset);
}
ssize_t FaultyOs::Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (Fails(kPwrite)) return -1;
  // Fails has already counted this call, so the count is its own number. A write no longer than
  // the limit is stored whole.
  if (counts_[kPwrite] == short_write_at_ && short_write_bytes_ < n) {
    n = short_write_bytes_;
  }
  return RealOs().Pwrite(fd, buf, n, offset);
}
int FaultyOs::Ftruncate(int fd, off_t length) {
  return Fails(kFtruncate) ? -1 : RealOs().Ftruncate(fd, length);
}
int FaultyOs::Fstat(int fd, struct stat* st) {
  return Fails(kFstat) ? -1 : RealOs().Fstat(fd, st);
}
int FaultyOs::Fchmod(int fd, mode_t mode) {
  return Fails(kFchmod) ? -1 : RealOs().Fchmod(fd, mode);
}
int FaultyOs::Stat(const char* path, struct stat* st) {
  return Fails(kStat) ? -1 : RealOs().Stat(path, st);
}
int FaultyOs::Lstatx(const char* path, struct statx* st) {
  return Fails(kLstatx) ? -1 : RealOs().Lstatx(path, st);
}
int FaultyOs::Access(const char* path, int mode) {
  return Fails(kAccess) ? -1 : RealOs().Access(path, mode);
}
int FaultyOs::Flock(int fd, int operation) {
  return Fails(kFlock) ? -1 : RealOs().Flock(fd, operation);
}
bool FaultyOs::ListDirectory(const char* path,
                             std::vector<std::string>* names) {
  return Fails(kListDirectory) ? false : RealOs().ListDirectory(path, names);
}
int FaultyOs::Fsync(int fd) { return Fails(kFsync) ? -1 : RealOs().Fsync(fd); }
int FaultyOs::Rename(const char* from, const char* to) {
  return Fails(kRename) ? -1 : RealOs().Rename(from, to);
}
int FaultyOs::Unlink(const char* path) {
  return Fails(kUnlink) ? -1 : RealOs().Unlink(path);
}

}  // namespace bbs

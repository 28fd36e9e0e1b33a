// The operating-system calls the library makes, behind one narrow interface.
//
// Everything that touches the disk goes through os(), so a test can install
// an Os that makes the Nth call of some kind fail with a chosen errno (see
// faulty_os.h). Each call returns what its POSIX namesake returns and leaves
// the reason in errno; nothing here interprets errors.
#ifndef BBS_COMMON_OS_H_
#define BBS_COMMON_OS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace bbs {

class Os {
 public:
  virtual ~Os() = default;
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Pread(int fd, void* buf, size_t n, off_t offset) = 0;
  virtual ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;
  virtual int Fstat(int fd, struct stat* st) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Stat(const char* path, struct stat* st) = 0;
  // statx(2) of `path` itself, a symbolic link not followed: the type,
  // owner and mode, and the attributes (immutable, append-only).
  virtual int Lstatx(const char* path, struct statx* st) = 0;
  // faccessat(2) with the effective IDs: W_OK | X_OK and the like.
  virtual int Access(const char* path, int mode) = 0;
  // flock(2): LOCK_EX | LOCK_NB and the like.
  virtual int Flock(int fd, int operation) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  // The names in a directory, without "." and ".."; false (errno set) when
  // the directory cannot be listed.
  virtual bool ListDirectory(const char* path,
                             std::vector<std::string>* names) = 0;
};

// The Os in use: the real one unless a test installed another.
Os& os();

// Installs `replacement` (not owned) for the calls that follow; nullptr puts
// the real one back.
void SetOsForTesting(Os* replacement);

// The real calls, for an Os in a test that forwards to them.
Os& RealOs();

}  // namespace bbs

#endif  // BBS_COMMON_OS_H_

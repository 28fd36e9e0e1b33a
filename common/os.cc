/*
 * Forwards each call of the Os interface to its POSIX namesake and leaves errno as the call set
 * it. Callers reach it through os(), which picks the installed replacement if there is one and the
 * real object otherwise. The choice is made anew at each os() call, so a reference kept from
 * before a switch still leads to the earlier object.
 */
#include "common/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bbs {
namespace {

// Retries a call that a signal interrupted; the library's signal handlers
// only set flags, so the call is simply made again.
template <typename F>
auto Restarting(F call) {
  for (;;) {
    auto result = call();
    // The result is tested first, since errno means nothing after a success.
    if (result != -1 || errno != EINTR) return result;
  }
}

class PosixOs : public Os {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    return Restarting([&] { return ::open(path, flags | O_CLOEXEC, mode); });
  }
  // Not restarted: on Linux the descriptor is gone even after EINTR, and a second close could hit
  // a file that has since been given the same number.
  int Close(int fd) override { return ::close(fd); }
  ssize_t Pread(int fd, void* buf, size_t n, off_t offset) override {
    return Restarting([&] { return ::pread(fd, buf, n, offset); });
  }
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) override {
    return Restarting([&] { return ::pwrite(fd, buf, n, offset); });
  }
  int Ftruncate(int fd, off_t length) override {
    return Restarting([&] { return ::ftruncate(fd, length); });
  }
  int Fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int Fchmod(int fd, mode_t mode) override {
    return Restarting([&] { return ::fchmod(fd, mode); });
  }
  int Stat(const char* path, struct stat* st) override {
    return ::stat(path, st);
  }
  int Lstatx(const char* path, struct statx* st) override {
    // The attributes need no mask bit of their own; statx fills them in regardless.
    return ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW,
                   STATX_TYPE | STATX_MODE | STATX_UID, st);
  }
  int Access(const char* path, int mode) override {
    return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
  }
  int Flock(int fd, int operation) override {
    // With LOCK_NB a held lock gives EWOULDBLOCK, which is returned at once; only an interrupted
    // wait is resumed.
    return Restarting([&] { return ::flock(fd, operation); });
  }
  int Fsync(int fd) override {
    return Restarting([&] { return ::fsync(fd); });
  }
  int Rename(const char* from, const char* to) override {
    return ::rename(from, to);
  }
  int Unlink(const char* path) override { return ::unlink(path); }
  bool ListDirectory(const char* path,
                     std::vector<std::string>* names) override {
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return false;
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 &&
          std::strcmp(entry->d_name, "..") != 0) {
        names->push_back(entry->d_name);
      }
    }
    // Saved because closedir may change errno.
    int err = errno;
    ::closedir(dir);
    errno = err;
    // After a failure, names read before it stay in `names`.
    return err == 0;
  }
};

Os* installed = nullptr;

}  // namespace

Os& RealOs() {
  static PosixOs real;
  return real;
}

Os& os() { return installed != nullptr ? *installed : RealOs(); }

void SetOsForTesting(Os* replacement) { installed = replacement; }

}  // namespace bbs

// Preloaded into the programs under test: makes the Nth file operation of
// a run fail, so a test can walk N = 1, 2, ... over every operation of a
// real run of a built program.
//
//   BBS_FAULT_AT=N     the operation that fails (from 1); unset: none
//   BBS_FAULT_KIND=io  the Nth operation of any kind fails with EIO (a
//                      close closes all the same)
//   BBS_FAULT_KIND=full
//                      the disk is full from the Nth operation that takes
//                      room on it (a write, or the creation of a file): that
//                      write stores half its bytes, and every such operation
//                      after it fails with ENOSPC
//   BBS_FAULT_KIND=rename
//                      the Nth rename to a name of the run fails with EIO
//   BBS_FAULT_KIND=dirsync
//                      the Nth fsync of a directory of the run fails with
//                      EIO
//
// Only operations on the files of the run count: those named by a path
// outside /dev, /proc, /sys and the system's own directories, and the
// descriptors opened on them. When the fault strikes, a line
// "bbs-fault: OPERATION" goes to standard error.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>

namespace {

enum class Kind { kNone, kIo, kFull, kRename, kDirSync };

struct Plan {
  Kind kind = Kind::kNone;
  long at = 0;
  long count = 0;
  bool disk_full = false;
};

Plan& plan() {
  static Plan p = [] {
    Plan p;
    const char* at = getenv("BBS_FAULT_AT");
    const char* kind = getenv("BBS_FAULT_KIND");
    if (at == nullptr || kind == nullptr) return p;
    p.at = atol(at);
    if (strcmp(kind, "io") == 0) p.kind = Kind::kIo;
    if (strcmp(kind, "full") == 0) p.kind = Kind::kFull;
    if (strcmp(kind, "rename") == 0) p.kind = Kind::kRename;
    if (strcmp(kind, "dirsync") == 0) p.kind = Kind::kDirSync;
    return p;
  }();
  return p;
}

std::bitset<4096> tracked;
std::bitset<4096> directories;  // of the tracked descriptors

bool Counted(const char* path) {
  for (const char* system : {"/dev/", "/proc/", "/sys/", "/etc/", "/usr/",
                             "/lib", "/bin/", "/sbin/"}) {
    if (strncmp(path, system, strlen(system)) == 0) return false;
  }
  return true;
}

bool Tracked(int fd) {
  return fd >= 0 && size_t(fd) < tracked.size() && tracked[size_t(fd)];
}

void Report(const char* operation) {
  char line[128] = "bbs-fault: ";
  strncat(line, operation, sizeof line - strlen(line) - 2);
  strcat(line, "\n");
  ssize_t ignored = write(STDERR_FILENO, line, strlen(line));
  (void)ignored;
}

// An operation of any kind: true when it is to fail with EIO.
bool IoFault(const char* operation) {
  Plan& p = plan();
  if (p.kind != Kind::kIo) return false;
  if (++p.count != p.at) return false;
  Report(operation);
  return true;
}

// An operation of `kind` alone, the rest passed over: true when it is the
// one to fail.
bool FaultOfKind(Kind kind, const char* operation) {
  Plan& p = plan();
  if (p.kind != kind || ++p.count != p.at) return false;
  Report(operation);
  return true;
}

// An operation that takes room: true once the disk is full. `first` tells
// whether it has just filled up.
bool DiskFull(const char* operation, bool* first) {
  Plan& p = plan();
  *first = false;
  if (p.kind != Kind::kFull) return false;
  if (!p.disk_full && ++p.count == p.at) {
    p.disk_full = true;
    *first = true;
    Report(operation);
  }
  return p.disk_full;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int OpenFile(const char* name, const char* path, int flags, mode_t mode) {
  using Real = int (*)(const char*, int, ...);
  static Real real_open = Next<Real>("open");
  if (!Counted(path)) return real_open(path, flags, mode);
  if (IoFault(name)) {
    errno = EIO;
    return -1;
  }
  bool first;
  if ((flags & O_CREAT) && (flags & O_EXCL) && DiskFull(name, &first)) {
    errno = ENOSPC;
    return -1;
  }
  int fd = real_open(path, flags, mode);
  if (fd >= 0 && size_t(fd) < tracked.size()) {
    tracked[size_t(fd)] = true;
    directories[size_t(fd)] = (flags & O_DIRECTORY) != 0;
  }
  return fd;
}

ssize_t WriteAt(const char* name, int fd, const void* buf, size_t n,
                off_t offset) {
  using Real = ssize_t (*)(int, const void*, size_t, off_t);
  static Real real = Next<Real>("pwrite");
  if (Tracked(fd)) {
    if (IoFault(name)) {
      errno = EIO;
      return -1;
    }
    bool first;
    if (DiskFull(name, &first)) {
      if (!first || n < 2) {
        errno = ENOSPC;
        return -1;
      }
      n /= 2;
    }
  }
  return real(fd, buf, n, offset);
}

ssize_t ReadAt(const char* name, int fd, void* buf, size_t n, off_t offset) {
  using Real = ssize_t (*)(int, void*, size_t, off_t);
  static Real real = Next<Real>("pread");
  if (Tracked(fd) && IoFault(name)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buf, n, offset);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(args, int)) : 0;
  va_end(args);
  return OpenFile("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(args, int)) : 0;
  va_end(args);
  return OpenFile("open", path, flags, mode);
}

int close(int fd) {
  using Real = int (*)(int);
  static Real real = Next<Real>("close");
  bool was_tracked = Tracked(fd);
  if (was_tracked) tracked[size_t(fd)] = false;
  int result = real(fd);
  if (was_tracked && IoFault("close")) {
    errno = EIO;
    return -1;
  }
  return result;
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  return ReadAt("pread", fd, buf, n, offset);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  return ReadAt("pread", fd, buf, n, offset);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  return WriteAt("pwrite", fd, buf, n, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  return WriteAt("pwrite", fd, buf, n, offset);
}

int ftruncate(int fd, off_t length) {
  using Real = int (*)(int, off_t);
  static Real real = Next<Real>("ftruncate");
  if (Tracked(fd) && IoFault("ftruncate")) {
    errno = EIO;
    return -1;
  }
  return real(fd, length);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int flock(int fd, int operation) {
  using Real = int (*)(int, int);
  static Real real = Next<Real>("flock");
  if (Tracked(fd) && IoFault("flock")) {
    errno = EIO;
    return -1;
  }
  return real(fd, operation);
}

int fstat(int fd, struct stat* st) {
  using Real = int (*)(int, struct stat*);
  static Real real = Next<Real>("fstat");
  if (Tracked(fd) && IoFault("fstat")) {
    errno = EIO;
    return -1;
  }
  return real(fd, st);
}
int fstat64(int fd, struct stat64* st) {
  return fstat(fd, reinterpret_cast<struct stat*>(st));
}

int stat(const char* path, struct stat* st) {
  using Real = int (*)(const char*, struct stat*);
  static Real real = Next<Real>("stat");
  if (Counted(path) && IoFault("stat")) {
    errno = EIO;
    return -1;
  }
  return real(path, st);
}
int stat64(const char* path, struct stat64* st) {
  return stat(path, reinterpret_cast<struct stat*>(st));
}

int rename(const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  static Real real = Next<Real>("rename");
  if (Counted(to) && FaultOfKind(Kind::kRename, "rename")) {
    errno = EIO;
    return -1;
  }
  return real(from, to);
}

int fsync(int fd) {
  using Real = int (*)(int);
  static Real real = Next<Real>("fsync");
  if (Tracked(fd) && directories[size_t(fd)] &&
      FaultOfKind(Kind::kDirSync, "fsync of a directory")) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

DIR* opendir(const char* path) {
  using Real = DIR* (*)(const char*);
  static Real real = Next<Real>("opendir");
  if (Counted(path) && IoFault("opendir")) {
    errno = EIO;
    return nullptr;
  }
  return real(path);
}

}  // extern "C"

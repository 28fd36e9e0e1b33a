// Preloaded into a program under test when BBS_HOLD_BEFORE_WRITES lists
// write numbers ("1" or "1,6"): just before its Nth write to a regular
// file, for each N listed, the program waits at the FIFO "hold.N" in the
// directory BBS_HOLD_DIR until the test opens it and then writes to it or
// closes it. A test thus holds a run at a known point of its output,
// however fast the run goes, and does what it must meanwhile: a signal sent
// during the hold is handled before the run goes on. Writes to pipes and
// terminals (the screen) are not counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxHolds = 16;
int holds[kMaxHolds];
int hold_count = 0;
const char* hold_dir = nullptr;
int writes = 0;

__attribute__((constructor)) void ReadHolds() {
  hold_dir = std::getenv("BBS_HOLD_DIR");
  const char* list = std::getenv("BBS_HOLD_BEFORE_WRITES");
  while (hold_dir != nullptr && list != nullptr && *list != '\0' &&
         hold_count < kMaxHolds) {
    char* end = nullptr;
    long n = std::strtol(list, &end, 10);
    if (end == list) break;
    if (n > 0) holds[hold_count++] = int(n);
    list = *end == ',' ? end + 1 : end;
  }
}

// Waits at the FIFO of write `n` until the test lets the run go on.
void Hold(int n) {
  std::string path = std::string(hold_dir) + "/hold." + std::to_string(n);
  int fd;
  while ((fd = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) return;
  char go;
  while (read(fd, &go, 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

void BeforeWrite(int fd) {
  if (hold_count == 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  int saved_errno = errno;
  ++writes;
  for (int i = 0; i < hold_count; ++i) {
    if (holds[i] == writes) Hold(writes);
  }
  errno = saved_errno;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  BeforeWrite(fd);
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  static auto real =
      Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  BeforeWrite(fd);
  return real(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  static auto real =
      Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  BeforeWrite(fd);
  return real(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  BeforeWrite(fd);
  return real(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
  static auto real =
      Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
  BeforeWrite(fd);
  return real(fd, iov, count, offset);
}

}  // extern "C"

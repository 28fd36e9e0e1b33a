#include "bbsrec/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace bbs {
namespace {

// The new file beside `path` while it is written: hidden, and named after
// the writer so that two writers never share one.
std::string TemporaryBeside(const std::string& path) {
  std::filesystem::path target(path);
  std::string name = "." + target.filename().string() + ".bbsrec-" +
                     std::to_string(::getpid());
  return (target.parent_path() / name).string();
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) {
      errno = ENOSPC;
      return false;
    }
    done += size_t(k);
  }
  return true;
}

std::string Exists(const std::string& path) {
  return path + " exists; give --force to replace it";
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    bool replace, std::string* error) {
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !replace) {
    *error = Exists(path);
    return false;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
  const std::string temp = TemporaryBeside(path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    *error =
        "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  // The umask narrowed the mode of the new file; a replaced one keeps its
  // own.
  bool written = (!exists || ::fchmod(fd, mode) == 0) && WriteAll(fd, bytes) &&
                 ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    *error = "cannot write " + path + ": " + std::strerror(saved);
    return false;
  }
  // link() never replaces a file; rename() replaces it in one step.
  const bool put = replace ? ::rename(temp.c_str(), path.c_str()) == 0
                           : ::link(temp.c_str(), path.c_str()) == 0;
  saved = errno;
  if (!replace || !put) ::unlink(temp.c_str());
  if (!put) {
    *error = !replace && saved == EEXIST
                 ? Exists(path)
                 : "cannot write " + path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace bbs

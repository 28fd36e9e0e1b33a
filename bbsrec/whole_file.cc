#include "bbsrec/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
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

std::string DirectoryOf(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// The new file's name for the signal handler, which may only look at
// plain memory.
char temporary_name[PATH_MAX];
volatile sig_atomic_t temporary_exists = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaryAndEnd(int signal) {
  if (temporary_exists) ::unlink(temporary_name);
  // The handler was reset on entry: the signal now ends the writer as it
  // would have.
  ::raise(signal);
}

// While it lives, the signals that end the writer remove the new file
// first. A signal that was ignored stays ignored.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& temp) {
    std::strncpy(temporary_name, temp.c_str(), sizeof temporary_name - 1);
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) {
        ::sigaction(kEndingSignals[i], &action, nullptr);
      }
    }
  }
  ~RemovedOnSignal() {
    temporary_exists = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
    }
  }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // The new file exists from now on, or no longer.
  void set_exists(bool exists) { temporary_exists = exists ? 1 : 0; }

 private:
  struct sigaction saved_[std::size(kEndingSignals)];
};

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

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The owner and group of the file replaced, as far as the writer may give
// them: root all, another user the group if he is in it.
void KeepOwner(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
    // Neither: the new file is the writer's own.
  }
}

// The new name reaches the disk with the directory.
bool SyncDirectory(const std::string& path) {
  int dir =
      ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  int saved = errno;
  ::close(dir);
  errno = saved;
  return synced;
}

// Whether `path` may be written: it is missing, or it is to be replaced
// and is a regular file. `old` gets its status, when it exists.
bool MayWrite(const std::string& path, bool replace, struct stat* old,
              bool* exists, std::string* error) {
  *exists = ::lstat(path.c_str(), old) == 0;
  if (*exists && !replace) {
    *error = Exists(path);
    return false;
  }
  if (*exists && !S_ISREG(old->st_mode)) {
    *error = path + " is " + KindOf(old->st_mode) +
             "; only a regular file is replaced, and nothing was written";
    return false;
  }
  return true;
}

// Writes `bytes` to the new file `temp` and syncs it, with the owner and
// mode of the file it replaces (`old`, nullptr for none). False, with
// `error`, and no new file left, when that fails.
bool WriteTemporary(const std::string& temp, const std::string& path,
                    const std::string& bytes, const struct stat* old,
                    RemovedOnSignal& removed, std::string* error) {
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : 0666;
  // For the owner alone until it has the owner and mode of the file it
  // replaces.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  old != nullptr ? 0600 : mode);
  if (fd < 0) {
    *error =
        "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  removed.set_exists(true);
  // The owner first: a change of owner clears the set-user-ID bits. The
  // umask narrowed the mode of the new file; a replaced one keeps its own.
  if (old != nullptr) KeepOwner(fd, *old);
  bool written = (old == nullptr || ::fchmod(fd, mode) == 0) &&
                 WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    removed.set_exists(false);
    *error = "cannot write " + path + ": " + std::strerror(saved);
  }
  return written;
}

// The new file takes the name `path`: in one step over the old file when
// `replace`, else only where no file has the name meanwhile.
bool PutInPlace(const std::string& temp, const std::string& path, bool replace,
                RemovedOnSignal& removed, std::string* error) {
  // link() never replaces a file; rename() replaces it in one step.
  const bool put = replace ? ::rename(temp.c_str(), path.c_str()) == 0
                           : ::link(temp.c_str(), path.c_str()) == 0;
  int saved = errno;
  if (replace && put) removed.set_exists(false);
  if (!replace || !put) {
    ::unlink(temp.c_str());
    removed.set_exists(false);
  }
  if (!put) {
    *error = !replace && saved == EEXIST
                 ? Exists(path)
                 : "cannot write " + path + ": " + std::strerror(saved);
  }
  return put;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    bool replace, std::string* error) {
  struct stat old {};
  bool exists = false;
  if (!MayWrite(path, replace, &old, &exists, error)) return false;
  const std::string temp = TemporaryBeside(path);
  RemovedOnSignal removed(temp);
  if (!WriteTemporary(temp, path, bytes, exists ? &old : nullptr, removed,
                      error) ||
      !PutInPlace(temp, path, replace, removed, error)) {
    return false;
  }
  if (!SyncDirectory(path)) {
    *error = path + " is written, but its directory could not be synced: " +
             std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace bbs

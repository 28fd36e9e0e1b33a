#include "common/replaced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {
namespace {

// A name taken by a file of another run (or one a killed run left) is
// passed over for the next; this many are tried before giving up.
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "dir/.name.PID.N.tmp" beside "dir/name": hidden, and never matching the
// output's own name or its extension.
std::string TemporaryName(const std::string& path, int attempt) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "." +
         std::to_string(attempt) + ".tmp";
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `name` is of TemporaryName's form for an output whose name begins
// with `prefix`: "." PREFIX... "." PID "." N ".tmp".
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  name = name.substr(1, name.size() - 5);
  if (!name.starts_with(prefix)) return false;
  size_t last = name.rfind('.');
  if (last == std::string_view::npos || !AllDigits(name.substr(last + 1))) {
    return false;
  }
  size_t pid = name.rfind('.', last - 1);
  return pid != std::string_view::npos && pid >= prefix.size() &&
         AllDigits(name.substr(pid + 1, last - pid - 1));
}

// Syncs a directory, so that a rename in it survives a power cut. A file
// system that cannot sync a directory (EINVAL) has nothing more to give.
void SyncDirectory(const std::string& directory, const std::string& place) {
  int fd = os().Open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) Fail(ErrorMessage(errno, Action::kWrite), place);
  if (os().Fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    int err = errno;
    os().Close(fd);
    Fail(ErrorMessage(err, Action::kWrite), place);
  }
  os().Close(fd);
}

}  // namespace

ReplacedFile::ReplacedFile(std::string path)
    : path_(std::move(path)), place_("writing " + path_) {
  for (int attempt = 1; fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(path_, attempt);
    fd_ = os().Open(temporary_.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd_ >= 0) break;
    int err = errno;
    if (err == EEXIST && attempt < kNameAttempts) continue;
    temporary_.clear();
    if (err == ENOENT) Fail(msg::kPathNotFound, "opening " + path_);
    Fail(ErrorMessage(err, Action::kOpenWriting), "opening " + path_);
  }
  buffer_.resize(kBufferSize);
}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      WatchKeyboard();
      WriteOut();
    }
    size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ReplacedFile::WriteOut() {
  size_t done = 0;
  while (done < used_) {
    ssize_t n =
        os().Pwrite(fd_, buffer_.data() + done, used_ - done, position_);
    if (n < 0) Failed(errno);
    if (n == 0) Failed(ENOSPC);  // nothing stored and no reason given
    done += size_t(n);
    position_ += n;
  }
  used_ = 0;
}

void ReplacedFile::Finish() {
  if (fd_ < 0) return;
  WriteOut();
  if (os().Fsync(fd_) != 0 && errno != EINVAL) Failed(errno);
  int fd = fd_;
  fd_ = -1;
  if (os().Close(fd) != 0) Failed(errno);
}

void ReplacedFile::Install() {
  if (committed_) return;
  if (os().Rename(temporary_.c_str(), path_.c_str()) != 0) Failed(errno);
  temporary_.clear();
  committed_ = true;
}

void ReplacedFile::Commit() { CommitTogether({this}); }

void ReplacedFile::Discard() {
  if (fd_ >= 0) {
    os().Close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    int err = errno;
    os().Unlink(temporary_.c_str());
    errno = err;
    temporary_.clear();
  }
}

void ReplacedFile::Failed(int err) {
  Discard();
  Fail(ErrorMessage(err, Action::kWrite), place_);
}

void CommitTogether(std::initializer_list<ReplacedFile*> files) {
  for (ReplacedFile* file : files) file->Finish();
  // A break or kill signal that came during the last write-outs ends the
  // run here, before the first rename: the old files stay, the new ones go
  // with the objects.
  WatchKeyboard();
  std::set<std::string> directories;
  for (ReplacedFile* file : files) {
    file->Install();
    directories.insert(DirectoryOf(file->path()));
  }
  for (const std::string& directory : directories) {
    SyncDirectory(directory, (*files.begin())->place_);
  }
}

void RemoveLeftTemporaries(const std::string& directory,
                           std::string_view prefix) {
  std::vector<std::string> names;
  if (!os().ListDirectory(directory.c_str(), &names)) return;
  for (const std::string& name : names) {
    if (IsTemporaryName(name, prefix)) {
      os().Unlink((directory + "/" + name).c_str());
    }
  }
}

}  // namespace bbs

#include "common/replaced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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

void (*input_check)(void*) = nullptr;
void* input_check_context = nullptr;

constexpr unsigned kUnwritableAttributes =
    STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;

// A directory of a set being committed: opened before the first rename, so
// that its sync afterwards needs nothing more that could be refused.
class CommitDirectory {
 public:
  CommitDirectory(std::string path, std::string place)
      : path_(std::move(path)), place_(std::move(place)) {}
  CommitDirectory(CommitDirectory&& other) noexcept
      : path_(std::move(other.path_)),
        place_(std::move(other.place_)),
        fd_(std::exchange(other.fd_, -1)),
        status_(other.status_) {}
  ~CommitDirectory() {
    if (fd_ >= 0) os().Close(fd_);
  }

  const std::string& path() const { return path_; }
  const struct statx& status() const { return status_; }

  // Opens the directory and fails as a rename in it would be refused: not
  // writable or searchable, immutable or append-only. Its status is that
  // of the directory a symbolic link leads to ("DIR/.").
  void Prepare() {
    fd_ = os().Open(path_.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd_ < 0) Refused(errno);
    if (os().Lstatx((path_ + "/.").c_str(), &status_) != 0) Refused(errno);
    if (status_.stx_attributes & kUnwritableAttributes) Refused(EPERM);
    if (os().Access(path_.c_str(), W_OK | X_OK) != 0) Refused(errno);
  }

  // Syncs the directory, so that the renames in it survive a power cut. A
  // file system that cannot sync a directory (EINVAL) has nothing more to
  // give. Returns 0, or the errno of the failure.
  int Sync() {
    if (os().Fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      return errno;
    }
    return 0;
  }

 private:
  [[noreturn]] void Refused(int err) {
    Fail(ErrorMessage(err, Action::kWrite), place_);
  }

  std::string path_;
  std::string place_;
  int fd_ = -1;
  struct statx status_ = {};
};

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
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

void ReplacedFile::CheckReplaceable(const struct statx& directory) {
  struct statx target;
  if (os().Lstatx(path_.c_str(), &target) != 0) {
    if (errno == ENOENT) return;  // a new name
    Failed(errno);
  }
  if (S_ISDIR(target.stx_mode)) Failed(EISDIR);
  if (target.stx_attributes & kUnwritableAttributes) Failed(EPERM);
  // In a sticky directory (such as /tmp) only the name's owner, the
  // directory's owner or root may replace it.
  const uid_t me = ::geteuid();
  if ((directory.stx_mode & S_ISVTX) && me != 0 && target.stx_uid != me &&
      directory.stx_uid != me) {
    Failed(EPERM);
  }
}

bool ReplacedFile::Install() {
  if (committed_) return true;
  if (os().Rename(temporary_.c_str(), path_.c_str()) != 0) return false;
  temporary_.clear();
  committed_ = true;
  return true;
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

namespace {

// The directories of `files`, each once, opened and checked.
std::vector<CommitDirectory> PrepareDirectories(
    std::initializer_list<ReplacedFile*> files) {
  std::vector<CommitDirectory> directories;
  for (ReplacedFile* file : files) {
    const std::string directory = DirectoryOf(file->path());
    if (std::none_of(
            directories.begin(), directories.end(),
            [&](const CommitDirectory& d) { return d.path() == directory; })) {
      directories.emplace_back(directory, "writing " + file->path());
      directories.back().Prepare();
    }
  }
  return directories;
}

const struct statx& StatusOf(const std::vector<CommitDirectory>& directories,
                             const std::string& path) {
  const std::string directory = DirectoryOf(path);
  return std::find_if(
             directories.begin(), directories.end(),
             [&](const CommitDirectory& d) { return d.path() == directory; })
      ->status();
}

}  // namespace

void CommitTogether(std::initializer_list<ReplacedFile*> files) {
  for (ReplacedFile* file : files) file->Finish();
  // A break or kill signal that came during the last write-outs ends the
  // run here, before the first rename: the old files stay, the new ones go
  // with the objects.
  WatchKeyboard();
  if (input_check != nullptr) input_check(input_check_context);
  std::vector<CommitDirectory> directories = PrepareDirectories(files);
  for (ReplacedFile* file : files) {
    file->CheckReplaceable(StatusOf(directories, file->path()));
  }
  std::vector<std::string> replaced;
  for (ReplacedFile* file : files) {
    if (!file->Install()) {
      const int err = errno;
      if (replaced.empty()) file->Failed(err);
      file->Discard();
      FailAfterReplacing(ErrorMessage(err, Action::kWrite),
                         file->place_ + ", after " + Listed(replaced) +
                             (replaced.size() == 1 ? " was" : " were") +
                             " replaced");
    }
    replaced.push_back(file->path());
  }
  for (CommitDirectory& directory : directories) {
    if (int err = directory.Sync()) {
      FailAfterReplacing(ErrorMessage(err, Action::kWrite),
                         "writing " + Listed(replaced) +
                             ": replaced, but the directory " +
                             directory.path() + " not synced to the disk");
    }
  }
}

void SetInputCheckBeforeRenames(void (*check)(void*), void* context) {
  input_check = check;
  input_check_context = context;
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

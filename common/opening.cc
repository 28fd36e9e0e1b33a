#include "common/opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "common/dos_path.h"
#include "common/failure.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {
namespace {

Action OpenAction(Role role) {
  switch (role) {
    case Role::kReading:
      return Action::kOpenReading;
    case Role::kWriting:
      return Action::kOpenWriting;
    case Role::kAppending:
      return Action::kOpenAppending;
    case Role::kRecord:
      break;
  }
  return Action::kOpenRecord;
}

// A refusal that a lesser access might not meet.
bool LacksRights(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == EISDIR;
}

// O_NONBLOCK keeps a pipe or device from blocking the open; such a file is
// refused right after, and on a regular file the flag has no effect.
int TryOpen(const std::string& path, int access) {
  return os().Open(path.c_str(), access | O_NONBLOCK, 0);
}

// The open with the role's access and its fallbacks, with `flags` added;
// -1 with errno set when refused.
int OpenWithAccess(const std::string& path, Role role, int flags) {
  switch (role) {
    case Role::kReading:
      return TryOpen(path, O_RDONLY | flags);
    case Role::kWriting:
      return TryOpen(path, O_WRONLY | flags);
    case Role::kAppending: {
      int fd = TryOpen(path, O_RDWR | flags);
      if (fd >= 0 || !LacksRights(errno)) return fd;
      fd = TryOpen(path, O_WRONLY | flags);
      if (fd < 0) return fd;
      os().Close(fd);
      errno = EACCES;  // writable but not readable: not to be appended to
      return -1;
    }
    case Role::kRecord:
      break;
  }
  int fd = -1;
  for (int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
    fd = TryOpen(path, access | flags);
    if (fd >= 0 || !LacksRights(errno)) break;
  }
  return fd;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ParentIsDirectory(const std::string& path) {
  struct stat st;
  return os().Stat(ParentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void Refused(int err, const std::string& path, Role role,
                          const std::string& place) {
  if (err == ENOENT && !ParentIsDirectory(path)) {
    Fail(msg::kPathNotFound, place);
  }
  Fail(ErrorMessage(err, OpenAction(role)), place);
}

// Creates a missing file, empty. A file that appeared meanwhile is fine.
void Create(const std::string& path, Role role, mode_t mode,
            const std::string& place) {
  int fd = os().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) {
    if (errno == EEXIST) return;
    Refused(errno, path, role, place);
  }
  os().Close(fd);
}

// What is known of an open descriptor once it is known to be a disk file.
Opened RequireDiskFile(int fd, const std::string& path,
                       const std::string& place) {
  struct stat st = RegularFileStatus(fd, place);
  FileIdentity id{AbsolutePath(path), st.st_dev, st.st_ino, true};
  return Opened{fd, std::move(id), st.st_size, st};
}

// Holds a file to be written for the rest of the run: another run of these
// programs that wants it is refused at once ("Permission denied") and
// writes nothing to it. The lock goes with the descriptor. A file system
// that keeps no locks lets the run go on unlocked.
void LockForWriting(int fd, const std::string& place) {
  if (os().Flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  int err = errno;
  if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) return;
  os().Close(fd);
  Fail(ErrorMessage(err == EWOULDBLOCK ? EAGAIN : err, Action::kWrite), place);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A secret is the run's user's own, and for the owner alone.
void KeepSecret(const Opened& opened, const std::string& place) {
  if (opened.status.st_uid != ::geteuid()) {
    os().Close(opened.fd);
    Fail(msg::kPermissionDenied, place + ", which another user owns");
  }
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  if ((opened.status.st_mode & 07777 & ~kOwnerOnly) == 0) return;
  if (os().Fchmod(opened.fd, kOwnerOnly) != 0) {
    int err = errno;
    os().Close(opened.fd);
    Fail(ErrorMessage(err, Action::kOpenAppending), place);
  }
}

}  // namespace

struct stat RegularFileStatus(int fd, const std::string& place) {
  struct stat st;
  if (os().Fstat(fd, &st) != 0) {
    int err = errno;
    os().Close(fd);
    Fail(ErrorMessage(err, Action::kRead), place);
  }
  if (!S_ISREG(st.st_mode)) {
    os().Close(fd);
    Fail(S_ISDIR(st.st_mode) ? msg::kAccessError : msg::kDeviceUnavailable,
         place);
  }
  return st;
}

Opened OpenInRole(const std::string& host_path, Role role, mode_t create_mode,
                  const std::string& place, bool secret) {
  const int flags = secret ? O_NOFOLLOW : 0;
  int fd = OpenWithAccess(host_path, role, flags);
  if (fd < 0 && errno == ENOENT && role != Role::kReading &&
      ParentIsDirectory(host_path)) {
    Create(host_path, role, create_mode, place);
    fd = OpenWithAccess(host_path, role, flags);
  }
  if (fd < 0 && secret && errno == ELOOP && IsSymbolicLink(host_path)) {
    Fail(msg::kPermissionDenied, place + ", which is a symbolic link");
  }
  if (fd < 0) Refused(errno, host_path, role, place);
  // Locked before its size is taken, so an append position is never
  // computed while another run still writes.
  if (role == Role::kWriting || role == Role::kAppending) {
    LockForWriting(fd, place);
  }
  Opened opened = RequireDiskFile(fd, host_path, place);
  if (secret) KeepSecret(opened, place);
  return opened;
}

FileIdentity IdentityOf(const std::string& host_path, bool follow_link) {
  FileIdentity id;
  id.absolute_path = AbsolutePath(host_path);
  struct stat st;
  int found = follow_link ? os().Stat(host_path.c_str(), &st)
                          : ::lstat(host_path.c_str(), &st);
  if (found == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
  }
  return id;
}

}  // namespace bbs

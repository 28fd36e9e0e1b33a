#include "dupreview/review_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "common/failure.h"
#include "common/opening.h"
#include "common/os.h"
#include "common/os_error.h"
#include "common/replaced_file.h"

namespace bbs {

ReviewLock::ReviewLock(const std::string& directory) {
  const std::string path = directory + "/" + kReviewLockName;
  const std::string place = std::string("opening ") + kReviewLockName;
  // O_NONBLOCK: a pipe of that name is refused below instead of blocking
  // the open; O_NOFOLLOW: a link of that name is refused.
  fd_ = os().Open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK,
                  0600);
  if (fd_ < 0) {
    int err = errno;
    if (err == ENOENT) Fail(msg::kPathNotFound, place);
    Fail(ErrorMessage(err, Action::kOpenWriting), place);
  }
  RegularFileStatus(fd_, place);
  if (os().Flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    RemoveLeftTemporaries(directory, "dupreview.");
    return;
  }
  int err = errno;
  if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL) return;
  os().Close(fd_);
  // Only another dupreview run or decide takes this lock: the message says
  // so, where a bare "Permission denied" would send the operator to the
  // file's mode.
  if (err == EWOULDBLOCK || err == EAGAIN) {
    Fail(msg::kPermissionDenied,
         place + ", which another run of dupreview holds");
  }
  Fail(ErrorMessage(err, Action::kWrite), place);
}

ReviewLock::~ReviewLock() {
  if (fd_ >= 0) os().Close(fd_);
}

}  // namespace bbs

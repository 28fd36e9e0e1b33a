// Opening a host path in one of the four roles: which access is asked for,
// which fallbacks are tried, when a missing file is created, and which
// message a refusal gives.
//
//   reading    read access; a missing file is "File not found"
//   writing    write access; a missing file is created
//   appending  read and write access; a missing file is created; when only
//              write access would be granted the opening fails with
//              "Path/File access error", so a read-only file is never
//              appended to
//   record     read and write access, else write alone, else read alone, so
//              a read-only input still opens; a missing file is created
//
// A missing file is created empty with `create_mode` (less the umask),
// closed, and opened again with the role's access. Only regular files open:
// a directory gives "Path/File access error", a device or pipe "Device
// unavailable".
//
// A file opened for writing or appending is locked (flock, exclusive) for
// as long as it stays open; when another program holds the lock the
// opening fails at once with "Permission denied".
//
// A secret (a list of passwords, letters that announce them) is opened
// without following a symbolic link at its name, and only when the run's
// user owns it: a link, or a file of another user, which could hand the
// secrets to whoever planted it in a shared directory, is refused with
// "Permission denied" before anything is read or written. A secret that
// others may read or write is brought to mode 0600.
#ifndef BBS_COMMON_OPENING_H_
#define BBS_COMMON_OPENING_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "common/open_file.h"

namespace bbs {

struct Opened {
  int fd;
  FileIdentity identity;
  off_t size;          // at the moment of opening
  struct stat status;  // the same moment's status
};

// `host_path` opened in `role`; fails with the message of the refusal,
// `place` naming the operation.
Opened OpenInRole(const std::string& host_path, Role role, mode_t create_mode,
                  const std::string& place, bool secret = false);

// The status of the open descriptor `fd`, which must be a regular file.
// Otherwise `fd` is closed and the run fails, `place` naming the operation:
// "Path/File access error" for a directory, "Device unavailable" for a
// device, a pipe or a socket, the read's message when there is no status.
struct stat RegularFileStatus(int fd, const std::string& place);

// The identity of the file at `host_path`, whether it exists or not; with
// `follow_link` false, that of a symbolic link itself.
FileIdentity IdentityOf(const std::string& host_path, bool follow_link = true);

}  // namespace bbs

#endif  // BBS_COMMON_OPENING_H_

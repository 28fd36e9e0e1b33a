#include "common/os_error.h"

#include <cerrno>

#include "common/failure.h"

namespace bbs {
namespace {

// The causes of the opening table, plus the disk's own reports.
enum class Cause {
  kMissingFile,     // the file itself does not exist
  kMissingPath,     // a directory of the path does not exist or is a file
  kHeld,            // another program holds or locks the file
  kWriteProtected,  // read-only file system: the write-protected disk
  kAccess,          // refused for any other reason: read-only, a directory
  kNoRoom,          // no room: a full disk or a directory that takes no entry
  kNotReady,
  kMedia,
  kNoDevice,
  kDeviceIo,
  kMemory,
  kBadName,
  kOther,  // anything else, such as no descriptor left
};

Cause Classify(int err) {
  switch (err) {
    case ENOENT:
      return Cause::kMissingFile;
    case ENOTDIR:
    case ELOOP:
      return Cause::kMissingPath;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Cause::kHeld;
    case EROFS:
      return Cause::kWriteProtected;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:
      return Cause::kAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EMLINK:
      return Cause::kNoRoom;
    case ENOMEDIUM:
      return Cause::kNotReady;
    case EMEDIUMTYPE:
      return Cause::kMedia;
    case ENXIO:
    case ENODEV:
      return Cause::kNoDevice;
    case EIO:
      return Cause::kDeviceIo;
    case ENOMEM:
      return Cause::kMemory;
    case ENAMETOOLONG:
    case EILSEQ:
      return Cause::kBadName;
    default:
      return Cause::kOther;
  }
}

// The message of a refusal that is not tied to one role.
std::string_view DiskMessage(Cause cause) {
  switch (cause) {
    case Cause::kNotReady:
      return msg::kDiskNotReady;
    case Cause::kMedia:
      return msg::kDiskMediaError;
    case Cause::kNoDevice:
      return msg::kDeviceUnavailable;
    case Cause::kDeviceIo:
      return msg::kDeviceIoError;
    case Cause::kMemory:
      return msg::kOutOfMemory;
    case Cause::kBadName:
      return msg::kBadFileName;
    case Cause::kMissingPath:
      return msg::kPathNotFound;
    case Cause::kHeld:
    case Cause::kWriteProtected:
      return msg::kPermissionDenied;
    default:
      return {};
  }
}

// The last row of the opening table: a refusal of no other kind.
std::string_view OtherRefusal(Action action) {
  switch (action) {
    case Action::kOpenReading:
      return msg::kFileNotFound;
    case Action::kOpenWriting:
      return msg::kTooManyFiles;
    default:
      return msg::kAccessError;
  }
}

}  // namespace

std::string_view ErrorMessage(int err, Action action) {
  Cause cause = Classify(err);
  if (std::string_view shared = DiskMessage(cause); !shared.empty()) {
    return shared;
  }
  switch (action) {
    case Action::kOpenReading:
    case Action::kOpenWriting:
    case Action::kOpenAppending:
    case Action::kOpenRecord:
      if (cause == Cause::kAccess) return msg::kAccessError;
      if (cause == Cause::kMissingFile) return msg::kFileNotFound;
      if (cause == Cause::kNoRoom && action != Action::kOpenReading) {
        return msg::kTooManyFiles;
      }
      return OtherRefusal(action);
    case Action::kWrite:
    case Action::kClose:
      if (cause == Cause::kNoRoom) return msg::kDiskFull;
      return msg::kAccessError;
    case Action::kRead:
      return msg::kAccessError;
  }
  return msg::kAccessError;
}

}  // namespace bbs

// Sorts the operating system's refusals (errno values) into the messages the
// operator sees. This is the one place where errno meets a message.
#ifndef BBS_COMMON_OS_ERROR_H_
#define BBS_COMMON_OS_ERROR_H_

#include <string_view>

namespace bbs {

// The operation that was refused. Opening is split by role because the same
// refusal reads differently per role (no handle left, for one, is "File not
// found" when reading but "Too many files" when writing). Creating a missing
// file counts as opening it in its role.
enum class Action {
  kOpenReading,
  kOpenWriting,
  kOpenAppending,
  kOpenRecord,
  kRead,
  kWrite,
  kClose,
};

std::string_view ErrorMessage(int err, Action action);

}  // namespace bbs

#endif  // BBS_COMMON_OS_ERROR_H_

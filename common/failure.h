// How the library reports a failure: every failing operation throws a Failure
// and only the program's end (program.h) catches it. The programs themselves
// never look at errors; they are straight procedures.
#ifndef BBS_COMMON_FAILURE_H_
#define BBS_COMMON_FAILURE_H_

#include <string>
#include <string_view>

namespace bbs {

// The messages a stop on error shows, exactly as the operator sees them.
namespace msg {
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kAccessError = "Path/File access error";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kAlreadyOpen = "File already open";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kInputPastEnd = "Input past end of file";
inline constexpr std::string_view kDiskNotReady = "Disk not ready";
inline constexpr std::string_view kDiskMediaError = "Disk-media error";
inline constexpr std::string_view kDeviceUnavailable = "Device unavailable";
inline constexpr std::string_view kDeviceIoError = "Device I/O error";
inline constexpr std::string_view kBadRecordNumber = "Bad record number";
inline constexpr std::string_view kBadRecordLength = "Bad record length";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kBadFileNameOrNumber =
    "Bad file name or number";
inline constexpr std::string_view kIllegalFunctionCall =
    "Illegal function call";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kOutOfStringSpace = "Out of string space";
}  // namespace msg

struct Failure {
  std::string message;  // one of msg::k...
  std::string place;    // what was being done, e.g. "opening newusr.rpt"
  // Whether some output had replaced its old file before the failure (a
  // set of outputs committed in part): the exit status tells it apart
  // from a failure that left every output as it was (program.h).
  bool after_replacing = false;
};

// Ends the current operation with `message`; `place` names the operation and
// its file for the location suffix of the stop on error.
[[noreturn]] void Fail(std::string_view message, std::string place);

// The same for a failure that came after some output replaced its old
// file; `place` names each output replaced.
[[noreturn]] void FailAfterReplacing(std::string_view message,
                                     std::string place);

}  // namespace bbs

#endif  // BBS_COMMON_FAILURE_H_

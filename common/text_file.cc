/*
 * Reads a regular file front to back in chunks of up to 64 KiB and hands each to a callback. The
 * whole-file read is the same loop with a callback that appends to a string.
 */
#include "common/text_file.h"

#include <fcntl.h>

#include <cerrno>

#include "common/failure.h"
#include "common/opening.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

bool ReadTextFileInPieces(const std::string& path, bool missing_ok,
                          const std::function<void(std::string_view)>& take) {
  const std::string opening = "opening " + path;
  // O_NONBLOCK: a pipe of that name is refused below instead of blocking
  // the open.
  int fd = os().Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) {
    // Only ENOENT is excused; a file that exists but can't be opened fails even with `missing_ok`.
    if (errno == ENOENT && missing_ok) return false;
    Fail(ErrorMessage(errno, Action::kOpenReading), opening);
  }
  RegularFileStatus(fd, opening);
  constexpr size_t kChunk = 64 * 1024;
  // Every read overwrites this one buffer, so `take` must copy what it wants to keep.
  std::string piece(kChunk, '\0');
  for (off_t at = 0;;) {
    ssize_t n = os().Pread(fd, piece.data(), kChunk, at);
    if (n < 0) {
      // Saved first, since closing may change errno.
      int err = errno;
      os().Close(fd);
      Fail(ErrorMessage(err, Action::kRead), "reading " + path);
    }
    // Only a read of 0 bytes ends the loop; a short one just moves `at` on by what came.
    if (n == 0) break;
    at += off_t(n);
    try {
      take(std::string_view(piece.data(), size_t(n)));
    } catch (...) {
      os().Close(fd);
      throw;
    }
  }
  os().Close(fd);
  return true;
}

std::optional<std::string> ReadTextFile(const std::string& path,
                                        bool missing_ok) {
  std::string text;
  if (!ReadTextFileInPieces(path, missing_ok, [&text](std::string_view piece) {
        text += piece;
      })) {
    return std::nullopt;
  }
  return text;
}

}  // namespace bbs

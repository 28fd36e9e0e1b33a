#include "common/text_file.h"

#include <fcntl.h>

#include <cerrno>

#include "common/failure.h"
#include "common/opening.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

std::optional<std::string> ReadTextFile(const std::string& path,
                                        bool missing_ok) {
  const std::string opening = "opening " + path;
  // O_NONBLOCK: a pipe of that name is refused below instead of blocking
  // the open.
  int fd = os().Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT && missing_ok) return std::nullopt;
    Fail(ErrorMessage(errno, Action::kOpenReading), opening);
  }
  RegularFileStatus(fd, opening);
  std::string text;
  constexpr size_t kChunk = 64 * 1024;
  for (;;) {
    size_t had = text.size();
    text.resize(had + kChunk);
    ssize_t n = os().Pread(fd, text.data() + had, kChunk, off_t(had));
    if (n < 0) {
      int err = errno;
      os().Close(fd);
      Fail(ErrorMessage(err, Action::kRead), "reading " + path);
    }
    text.resize(had + size_t(n));
    if (n == 0) break;
  }
  os().Close(fd);
  return text;
}

}  // namespace bbs

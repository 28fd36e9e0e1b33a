#include "common/record_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {

RecordFile::RecordFile(std::string name, int fd, FileIdentity identity,
                       int record_length)
    : OpenFile(Role::kRecord, std::move(name), fd, std::move(identity)),
      record_length_(record_length) {}

size_t RecordFile::Read(long n, std::span<char> image) {
  WatchKeyboard();
  auto place = [&] {
    return Place("reading record " + std::to_string(n) + " of");
  };
  if (n < 1) Fail(msg::kBadRecordNumber, place());
  if (image.size() > size_t(record_length_)) {
    Fail(msg::kBadRecordLength, place());
  }
  off_t offset = off_t(n - 1) * record_length_;
  size_t got = 0;
  while (got < image.size()) {
    ssize_t k = os().Pread(fd(), image.data() + got, image.size() - got,
                           offset + off_t(got));
    if (k < 0) Fail(ErrorMessage(errno, Action::kRead), place());
    if (k == 0) break;
    got += size_t(k);
  }
  std::memset(image.data() + got, 0, image.size() - got);
  eof_ = got < image.size();
  last_record_ = n;
  return got;
}

}  // namespace bbs

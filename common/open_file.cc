/*
 * Closes a file's descriptor at most once, and tells whether two identities name the same file.
 */
#include "common/open_file.h"

#include "common/os.h"

namespace bbs {

bool FileIdentity::SameFileAs(const FileIdentity& other) const {
  if (absolute_path == other.absolute_path) return true;
  // Both must exist: device and inode default to 0, so two missing files would otherwise match.
  return exists && other.exists && device == other.device &&
         inode == other.inode;
}

OpenFile::OpenFile(Role role, std::string name, int fd, FileIdentity identity)
    : role_(role),
      name_(std::move(name)),
      fd_(fd),
      identity_(std::move(identity)) {}

OpenFile::~OpenFile() { Abandon(); }

std::string OpenFile::Place(std::string_view doing) const {
  std::string place(doing);
  place += ' ';
  place += name_;
  return place;
}

int OpenFile::ReleaseDescriptor() {
  if (fd_ < 0) return 0;
  int result = os().Close(fd_);
  // Forgotten even when close fails, since the number may already belong to another file.
  fd_ = -1;
  return result;
}

void OpenFile::Close() { Abandon(); }

}  // namespace bbs

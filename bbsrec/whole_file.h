// Writing a file whole: the bytes go to a new file beside it, which then
// takes its name in one step, so that the file holds either its old bytes
// or all of the new ones, never a part, even when the disk fills up or the
// writer is stopped. Ctrl+C, SIGTERM and SIGHUP while the new file is being
// written remove it before the writer ends; the directory is synced once
// the new file has its name.
#ifndef BBS_BBSREC_WHOLE_FILE_H_
#define BBS_BBSREC_WHOLE_FILE_H_

#include <sys/stat.h>

#include <string>

namespace bbs {

// Writes `bytes` as the file `path`. An existing `path` is replaced only
// when `replace` is set and it is a regular file (a symbolic link, a
// device or a directory there is refused); it then keeps its owner, group
// and permission bits as far as the writer may set them. False, with
// `error` saying why, when nothing was written; also when the new file has
// its name but its directory could not be synced, which `error` says.
bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    bool replace, std::string* error);

// Whether two stat results are one file (under any name).
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace bbs

#endif  // BBS_BBSREC_WHOLE_FILE_H_

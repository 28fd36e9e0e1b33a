// Writing a file whole: the bytes go to a new file beside it, which then
// takes its name in one step, so that the file holds either its old bytes
// or all of the new ones, never a part, even when the disk fills up or the
// writer is stopped.
#ifndef BBS_BBSREC_WHOLE_FILE_H_
#define BBS_BBSREC_WHOLE_FILE_H_

#include <sys/stat.h>

#include <string>

namespace bbs {

// Writes `bytes` as the file `path`. An existing `path` is replaced only
// when `replace` is set, and then keeps its permission bits. False, with
// `error` saying why, when nothing was written.
bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    bool replace, std::string* error);

// Whether two stat results are one file (under any name).
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace bbs

#endif  // BBS_BBSREC_WHOLE_FILE_H_

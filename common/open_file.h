// What the library holds for every open file: its role, its name, its
// descriptor and its identity. The concrete kinds are RecordFile,
// ReportWriter and TextReader; FileTable opens and closes them.
#ifndef BBS_COMMON_OPEN_FILE_H_
#define BBS_COMMON_OPEN_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace bbs {

enum class Role { kReading, kWriting, kAppending, kRecord };

// Which file an open file is, for the "File already open" check: the same
// device and inode, or the same absolute path.
struct FileIdentity {
  std::string absolute_path;
  dev_t device = 0;
  ino_t inode = 0;
  bool exists = false;

  bool SameFileAs(const FileIdentity& other) const;
};

class OpenFile {
 public:
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Releases a descriptor still held without writing anything; files are
  // closed properly through FileTable.
  virtual ~OpenFile();

  Role role() const { return role_; }
  const std::string& name() const { return name_; }  // as the program gave it
  const FileIdentity& identity() const { return identity_; }

 protected:
  OpenFile(Role role, std::string name, int fd, FileIdentity identity);

  int fd() const { return fd_; }
  // The location of a failure in this file, such as "writing newusr.rpt".
  std::string Place(std::string_view doing) const;
  // Closes the descriptor, if still held, and returns what close() said
  // (errno set on -1). The file holds no descriptor afterwards either way.
  int ReleaseDescriptor();
  // The same without a word: after a failed write-out the file must receive
  // nothing more, and a reader has nothing to lose.
  void Abandon() { ReleaseDescriptor(); }

 private:
  friend class FileTable;
  // Writes out what is pending and releases the descriptor; the descriptor
  // is released even when this throws a Failure.
  virtual void Close();
  // Writes out what is pending and keeps the file open.
  virtual void WriteOutPending() {}
  // When nothing of this opening has reached the disk yet, gives the file
  // up so that closing it writes nothing, empties nothing.
  virtual void LeaveIfUntouched() {}
  // Whether closing has a failure left to raise after the one it raised.
  virtual bool HasFailureToRaise() const { return false; }

  Role role_;
  std::string name_;
  int fd_;
  FileIdentity identity_;
};

}  // namespace bbs

#endif  // BBS_COMMON_OPEN_FILE_H_

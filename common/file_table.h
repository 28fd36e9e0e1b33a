// The program's open files. Every file is opened here in its role and stays
// owned here until it is closed; the program ends close whatever is left.
#ifndef BBS_COMMON_FILE_TABLE_H_
#define BBS_COMMON_FILE_TABLE_H_

#include <sys/types.h>

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "common/input_watch.h"
#include "common/open_file.h"
#include "common/record_file.h"
#include "common/report_writer.h"
#include "common/text_reader.h"

namespace bbs {

class FileTable {
 public:
  // New files get read and write rights for all, less the umask.
  static constexpr mode_t kNormalMode = 0666;
  // Reports hold addresses, phones and birthdays: the owner may read and
  // write them, the group read them, others nothing (less the umask).
  static constexpr mode_t kReportMode = 0640;
  // For files that hold secrets: the owner alone.
  static constexpr mode_t kOwnerOnlyMode = 0600;

  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // Each open fails as the opening rules say (opening.h), and before that
  // with "Bad file name..." for a bad name (dos_path.h). A returned
  // reference stays valid until the file is closed.

  // Read from its first byte; a missing file is "File not found".
  TextReader& OpenForReading(std::string_view name);
  // A file of `record_length`-byte records (1 to 32767, else "Illegal
  // function call"); created empty when missing, never changed.
  RecordFile& OpenRecord(std::string_view name, int record_length);
  // Emptied at its first write-out; created when missing.
  ReportWriter& OpenForWriting(std::string_view name,
                               mode_t create_mode = kReportMode);
  // Continued at the append position: the first Ctrl-Z among the last 128
  // bytes, else the end. Created when missing.
  ReportWriter& OpenForAppending(std::string_view name,
                                 mode_t create_mode = kReportMode);
  // The same for a file that holds secrets: created for its owner alone;
  // refused with "Permission denied" when its name is a symbolic link or
  // another user owns it; brought to mode 0600 when it is wider (see
  // opening.h).
  ReportWriter& OpenSecretForAppending(std::string_view name);

  // A file the run opens, for CheckDistinct: its name, its role, and
  // whether it is a secret (opened through no symbolic link).
  struct Planned {
    std::string_view name;
    Role role;
    bool secret = false;
  };
  // For a run that opens some of its files late (welcomer's letter texts,
  // once per letter), before it opens any: two of `files` that are one file
  // (a hard or symbolic link, another spelling), either of them to be
  // written, stop the run with "File already open" at the later one's
  // opening, so that nothing is created, emptied, written or given another
  // mode through a second name. A name that cannot be looked up is left to
  // its opening to refuse.
  void CheckDistinct(std::initializer_list<Planned> files);

  // Closing writes out what is buffered. Closing a file that is not open
  // does nothing. A file whose closing fails is closed all the same.
  void Close(OpenFile& file);
  void Close(std::initializer_list<OpenFile*> files);
  // Closes every open file in the order of opening; stops at the first
  // failure and throws it, leaving the rest open for another call.
  void CloseAll();
  bool empty() const { return open_.empty(); }
  // Writes out every buffer, so the files on the disk hold everything
  // written so far; the files stay open.
  void WriteOutAll();
  // Looks at the record files open for reading: one that changed since
  // its opening (input_watch.h) ends the run with that failure.
  void CheckInputs();

 private:
  // The checked host path of `name` for an open in `role`; fails with "File
  // already open" when the same file (whatever the name) is open already
  // and either opening writes to it.
  std::string Prepare(std::string_view name, Role role,
                      const std::string& place);
  template <typename File>
  File& Keep(std::unique_ptr<File> file);
  ReportWriter& Append(std::string_view name, mode_t create_mode, bool secret);

  // Before the files, which use it until they go.
  InputWatch inputs_;
  std::vector<std::unique_ptr<OpenFile>> open_;
};

}  // namespace bbs

#endif  // BBS_COMMON_FILE_TABLE_H_

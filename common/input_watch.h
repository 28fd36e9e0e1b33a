// The record files a run reads, watched so that the run reads one state of
// each: the state the file was in when it was opened.
//
// A file counts as changed when its size, its modification time or its
// change time is no longer what it was at opening. A change time that moved
// together with the link count is the name being renamed over or removed,
// which leaves the bytes, or that after a rewrite in place whose
// modification time was put back: the file's bytes are then compared with
// the checksum taken at opening (RecordFile::TakeOpeningSum), once for each
// change time met, and only the same bytes let the run go on reading the
// file it opened.
//
// The report writers look before each write-out and at closing, and a
// record file looks at its own closing, so no byte made from a changed
// input reaches an output, and a run that wrote nothing after the change
// still ends with the failure. The first to see the change raises it; the
// outputs closed after that are given up on their last whole line without
// a second message.
#ifndef BBS_COMMON_INPUT_WATCH_H_
#define BBS_COMMON_INPUT_WATCH_H_

#include <optional>
#include <vector>

#include "common/failure.h"

namespace bbs {

class RecordFile;

// What a look at the watched files found.
struct InputCheck {
  bool steady = true;  // every watched file is as it was at opening
  // The failure to raise: the change, to its first finder, or a failed
  // look at a file. Empty when steady, or when the change was told already.
  std::optional<Failure> to_raise;
};

class InputWatch {
 public:
  void Add(RecordFile& file);
  void Remove(RecordFile& file);

  // Looks at every watched file. Once a change has been found it stays
  // found, whatever the files do afterwards.
  InputCheck Check();

 private:
  std::vector<RecordFile*> files_;
  std::optional<Failure> change_;
  bool told_ = false;
};

}  // namespace bbs

#endif  // BBS_COMMON_INPUT_WATCH_H_

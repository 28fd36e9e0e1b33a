// An output that replaces its file only when it is complete.
//
// The bytes go to a new temporary file in the same directory (created 0600,
// refused when the name is taken or is a link), collected in a 64 KiB buffer
// and written out as it fills, so an output of any size streams through a
// small buffer. Commit() writes out the rest, syncs the file to the disk,
// renames it over the output's name and syncs the directory: from then on the
// name holds all of the new bytes, before it all of the old ones.
//
// An object destroyed before Commit() (a failure, a break or a kill signal
// unwinding the run) removes its temporary file, so last night's output
// stays whole and no half file is left behind.
//
// Several outputs of one run are committed as a set with CommitTogether():
// every one is written out and synced, and everything that may refuse a
// rename is looked at, before the first is renamed, so a full disk, an I/O
// error or a name that cannot be replaced leaves all the old files in
// place. What can still fail after a rename (another rename, the
// directory's sync) fails with FailAfterReplacing (failure.h), naming the
// files replaced.
//
// Every failure is a bbs::Fail with the library's message ("Disk full",
// "Permission denied", ...) and the place "writing NAME" ("opening NAME"
// when the temporary file cannot be made). An object is written from one
// thread: a write-out may end the run for a break or a kill signal.
#ifndef BBS_COMMON_REPLACED_FILE_H_
#define BBS_COMMON_REPLACED_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {

class ReplacedFile {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  // Creates the temporary file for the output `path` (a name in the current
  // directory, or a path). Fails as opening for writing fails.
  explicit ReplacedFile(std::string path);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Appends `bytes`. Each write-out of the full buffer is one step of the
  // run: a pending break or kill signal ends the run there.
  void Write(std::string_view bytes);

  // Writes out the rest, syncs, renames over `path` and syncs the directory.
  // After a failure nothing is renamed and the temporary file is removed.
  void Commit();

  const std::string& path() const { return path_; }
  // The temporary file's path, while there is one.
  const std::string& temporary_path() const { return temporary_; }
  // Bytes given to Write() so far.
  uint64_t size() const { return uint64_t(position_) + used_; }

 private:
  friend void CommitTogether(std::initializer_list<ReplacedFile*> files);

  // The first half of Commit(): the rest written out, synced and closed.
  void Finish();
  // Fails as the rename over the name would, where that can be told
  // beforehand (a directory, an immutable or append-only file, a sticky
  // directory's file of another user); `directory` is the name's.
  void CheckReplaceable(const struct statx& directory);
  // The second half: the rename. False (errno set) when it failed.
  bool Install();
  void WriteOut();
  // Closes and removes the temporary file; nothing is raised.
  void Discard();
  [[noreturn]] void Failed(int err);

  std::string path_;
  std::string temporary_;
  std::string place_;
  int fd_ = -1;
  off_t position_ = 0;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool committed_ = false;
};

// Commits `files` as a set: each is written out, synced and closed first;
// only then are they renamed into place, in the order given, and their
// directories synced. A break or kill signal that came before the renames
// ends the run there, with every old file in place. Before the first rename
// the set is checked, and a failure there leaves every old file in place:
//   - the run's inputs (SetInputCheckBeforeRenames): one that changed;
//   - each directory: opened for its sync, writable and searchable, not
//     immutable or append-only;
//   - each name: not a directory, not an immutable or append-only file,
//     not another user's in a sticky directory that is not ours either.
// A failure after the first rename (a later rename refused all the same,
// the directories' sync) is a Failure with after_replacing set, its place
// naming the files replaced.
void CommitTogether(std::initializer_list<ReplacedFile*> files);

// The look at the run's inputs that CommitTogether makes before its first
// rename: `check` raises the failure of an input that changed while the run
// read it. RunProgram installs its FileTable's; nullptr for none.
void SetInputCheckBeforeRenames(void (*check)(void* context), void* context);

// Removes from `directory` the temporary files that runs stopped outright
// (SIGKILL, a power cut: no unwinding) left behind for outputs whose names
// begin with `prefix`, so that a killed run's gigabytes do not stay on the
// disk. Only names of the temporary files' own form are touched. To be
// called only while holding the lock that keeps every other writer of those
// outputs away; a file that cannot be removed is left.
void RemoveLeftTemporaries(const std::string& directory,
                           std::string_view prefix);

}  // namespace bbs

#endif  // BBS_COMMON_REPLACED_FILE_H_

#include "common/file_table.h"

#include <algorithm>
#include <string>

#include "common/dos_path.h"
#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/opening.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {
namespace {

bool Writes(Role role) {
  return role == Role::kWriting || role == Role::kAppending;
}

constexpr size_t kAppendWindow = 128;
constexpr char kCtrlZ = 26;

// Where appended text starts: at the first Ctrl-Z among the file's last 128
// bytes, else at its end. `written_over` gets the bytes from there to the
// end, which the run writes over.
off_t AppendPosition(int fd, off_t size, const std::string& place,
                     std::string* written_over) {
  if (size == 0) return 0;
  off_t start = size > off_t(kAppendWindow) ? size - off_t(kAppendWindow) : 0;
  char tail[kAppendWindow];
  size_t want = size_t(size - start);
  size_t got = 0;
  while (got < want) {
    ssize_t k = os().Pread(fd, tail + got, want - got, start + off_t(got));
    if (k < 0) {
      int err = errno;
      os().Close(fd);
      Fail(ErrorMessage(err, Action::kRead), place);
    }
    if (k == 0) break;
    got += size_t(k);
  }
  for (size_t i = 0; i < got; ++i) {
    if (tail[i] == kCtrlZ) {
      written_over->assign(tail + i, got - i);
      return start + off_t(i);
    }
  }
  return size;
}

}  // namespace

FileTable::~FileTable() = default;

std::string FileTable::Prepare(std::string_view name, Role role,
                               const std::string& place) {
  WatchKeyboard();
  CheckFileName(name, place);
  std::string path = HostPath(name, place);
  // One file, one opening: a file being written is open under no other name
  // (a symbolic or hard link included), in no role; one to be written is
  // compared with every open file.
  FileIdentity target = IdentityOf(path);
  for (const auto& file : open_) {
    if ((Writes(role) || Writes(file->role())) &&
        file->identity().SameFileAs(target)) {
      // The open file is the one now asked for under another name: if it
      // has changed nothing yet, it is left as it was, or the stop on error
      // would empty what the program means to read.
      file->LeaveIfUntouched();
      Fail(msg::kAlreadyOpen, place);
    }
  }
  return path;
}

void FileTable::CheckDistinct(std::initializer_list<Planned> files) {
  std::vector<std::pair<const Planned*, FileIdentity>> known;
  for (const Planned& file : files) {
    std::string place = "opening " + std::string(file.name);
    FileIdentity identity;
    try {
      CheckFileName(file.name, place);
      identity = IdentityOf(HostPath(file.name, place), !file.secret);
    } catch (const Failure&) {
      continue;
    }
    for (const auto& [earlier, earlier_identity] : known) {
      if ((Writes(earlier->role) || Writes(file.role)) &&
          earlier_identity.SameFileAs(identity)) {
        Fail(msg::kAlreadyOpen, place);
      }
    }
    known.emplace_back(&file, std::move(identity));
  }
}

template <typename File>
File& FileTable::Keep(std::unique_ptr<File> file) {
  File& kept = *file;
  open_.push_back(std::move(file));
  return kept;
}

TextReader& FileTable::OpenForReading(std::string_view name) {
  std::string place = "opening " + std::string(name);
  std::string path = Prepare(name, Role::kReading, place);
  Opened opened = OpenInRole(path, Role::kReading, kNormalMode, place);
  return Keep(std::make_unique<TextReader>(std::string(name), opened.fd,
                                           std::move(opened.identity)));
}

RecordFile& FileTable::OpenRecord(std::string_view name, int record_length) {
  std::string place = "opening " + std::string(name);
  if (record_length < 1 || record_length > 32767) {
    Fail(msg::kIllegalFunctionCall, place);
  }
  std::string path = Prepare(name, Role::kRecord, place);
  Opened opened = OpenInRole(path, Role::kRecord, kNormalMode, place);
  RecordFile& file = Keep(std::make_unique<RecordFile>(
      std::string(name), opened.fd, std::move(opened.identity), record_length,
      opened.status, inputs_));
  file.TakeOpeningSum();
  return file;
}

ReportWriter& FileTable::OpenForWriting(std::string_view name,
                                        mode_t create_mode) {
  std::string place = "opening " + std::string(name);
  std::string path = Prepare(name, Role::kWriting, place);
  Opened opened = OpenInRole(path, Role::kWriting, create_mode, place);
  return Keep(std::make_unique<ReportWriter>(
      Role::kWriting, std::string(name), opened.fd, std::move(opened.identity),
      0, 0, std::string(), &inputs_));
}

ReportWriter& FileTable::OpenForAppending(std::string_view name,
                                          mode_t create_mode) {
  return Append(name, create_mode, false);
}

ReportWriter& FileTable::OpenSecretForAppending(std::string_view name) {
  return Append(name, kOwnerOnlyMode, true);
}

ReportWriter& FileTable::Append(std::string_view name, mode_t create_mode,
                                bool secret) {
  std::string place = "opening " + std::string(name);
  std::string path = Prepare(name, Role::kAppending, place);
  Opened opened =
      OpenInRole(path, Role::kAppending, create_mode, place, secret);
  std::string written_over;
  off_t position = AppendPosition(opened.fd, opened.size, place, &written_over);
  return Keep(std::make_unique<ReportWriter>(
      Role::kAppending, std::string(name), opened.fd,
      std::move(opened.identity), position, opened.size,
      std::move(written_over), &inputs_));
}

void FileTable::Close(OpenFile& file) {
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const auto& open) { return open.get() == &file; });
  if (it == open_.end()) return;
  std::unique_ptr<OpenFile> closing = std::move(*it);
  open_.erase(it);
  try {
    closing->Close();
  } catch (const Failure&) {
    // A file with a second failure to tell (a failed cut-back after its
    // failed write-out) stays listed, first, until the next closing raises
    // it; its descriptor is gone already.
    if (closing->HasFailureToRaise()) {
      open_.insert(open_.begin(), std::move(closing));
    }
    throw;
  }
}

void FileTable::Close(std::initializer_list<OpenFile*> files) {
  for (OpenFile* file : files) Close(*file);
}

void FileTable::WriteOutAll() {
  for (const auto& file : open_) file->WriteOutPending();
}

void FileTable::CheckInputs() {
  InputCheck check = inputs_.Check();
  if (check.to_raise) throw *check.to_raise;
  // Told already, by a failure something caught: still not a state to
  // make outputs from.
  if (!check.steady) {
    Fail(msg::kAccessError,
         "reading an input that changed while the run "
         "read it");
  }
}

void FileTable::CloseAll() {
  while (!open_.empty()) Close(*open_.front());
}

}  // namespace bbs

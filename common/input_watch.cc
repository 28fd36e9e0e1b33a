/*
 * Polls the registered record files and keeps the first change found, so later checks answer from
 * the stored failure without looking again.
 */
#include "common/input_watch.h"

#include <algorithm>

#include "common/record_file.h"

namespace bbs {

void InputWatch::Add(RecordFile& file) { files_.push_back(&file); }

// Files are held by bare pointer, so one must be removed before it is destroyed.
void InputWatch::Remove(RecordFile& file) {
  files_.erase(std::remove(files_.begin(), files_.end(), &file), files_.end());
}

InputCheck InputWatch::Check() {
  if (!change_) {
    for (RecordFile* file : files_) {
      bool changed;
      // A failure caught here is not stored in change_, so the next Check() looks at the files
      // again.
      try {
        changed = file->ChangedSinceOpening();
      } catch (const Failure& failure) {
        // The file could not be looked at: not known to be steady.
        return {false, failure};
      }
      if (changed) {
        change_ = file->ChangeFailure();
        break;
      }
    }
  }
  if (!change_) return {};
  InputCheck check{false, std::nullopt};
  if (!told_) check.to_raise = *change_;
  told_ = true;
  return check;
}

}  // namespace bbs

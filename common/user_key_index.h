// The records of a user-ID file indexed on the three fields the duplicate
// reports compare: `birthday`, `phone4` and the first few characters of
// `street_address`. ForEachMatch visits the records that share any of the
// three with a user, in file order, without reading the file again.
//
// Only the keys and 4-byte record numbers are held (key_lists.h): about 12
// bytes a record, 16 while the index is being built. Records are read as a
// walk reads them, so a partial last record counts with its missing bytes
// as zero bytes, and the file's end is where it stood when the build began.
#ifndef BBS_COMMON_USER_KEY_INDEX_H_
#define BBS_COMMON_USER_KEY_INDEX_H_

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/key_lists.h"
#include "common/record_file.h"
#include "common/record_map.h"

namespace bbs {

// The three fields of the user sought.
struct UserKeys {
  std::string_view birthday;
  std::string_view phone4;
  std::string_view street;  // only the index's prefix counts
};

// An indexed record that shares a field with the user sought, and which.
struct KeyMatch {
  uint32_t record;  // from 1
  bool birthday;
  bool phone4;
  bool street;
};

class UserKeyIndex {
 public:
  // Reads `file` to its end and indexes its records, comparing
  // `street_prefix` characters of the street. nullptr when the index would
  // take more than `budget` bytes; the file has then been read up to the
  // point where that became clear.
  static std::unique_ptr<UserKeyIndex> Build(RecordFile& file,
                                             size_t street_prefix,
                                             size_t budget);

  // Calls visit(const KeyMatch&) for every indexed record that shares a
  // field with `keys`, once each, in file order. With `mapped`, a mapping
  // of the indexed file, each record is prefetched from it some matches
  // before its visit, so that fetching it from memory overlaps with the
  // work on the ones before it.
  template <typename Visit>
  void ForEachMatch(const UserKeys& keys, const RecordMap* mapped,
                    Visit visit) const;

  // The records indexed, and where the last ends in the file (it may be
  // partial).
  long records() const { return records_; }
  off_t bytes() const { return bytes_; }

 private:
  // The three lists of one user's fields, merged in file order.
  struct Merge {
    std::array<std::span<const uint32_t>, 3> lists;
    std::array<size_t, 3> next = {0, 0, 0};
  };

  explicit UserKeyIndex(size_t street_prefix) : street_prefix_(street_prefix) {}
  // Both run for every user sought, and are inline with ForEachMatch.
  Merge Start(const UserKeys& keys) const {
    return {{birthday_.Find(keys.birthday), phone4_.Find(keys.phone4),
             street_.Find(keys.street.substr(0, street_prefix_))}};
  }
  // Fills `out` with the next matches; how many, 0 at the end.
  static size_t Take(Merge& merge, std::span<KeyMatch> out) {
    constexpr uint32_t kEnd = UINT32_MAX;
    auto& [lists, next] = merge;
    size_t taken = 0;
    while (taken < out.size()) {
      uint32_t at[3];
      for (int k = 0; k < 3; ++k) {
        at[k] = next[k] < lists[k].size() ? lists[k][next[k]] : kEnd;
      }
      uint32_t record = std::min({at[0], at[1], at[2]});
      if (record == kEnd) break;
      out[taken++] = {record, at[0] == record, at[1] == record,
                      at[2] == record};
      for (int k = 0; k < 3; ++k) next[k] += at[k] == record;
    }
    return taken;
  }

  size_t street_prefix_;
  KeyLists birthday_;
  KeyLists phone4_;
  KeyLists street_;
  long records_ = 0;
  off_t bytes_ = 0;
};

template <typename Visit>
void UserKeyIndex::ForEachMatch(const UserKeys& keys, const RecordMap* mapped,
                                Visit visit) const {
  constexpr size_t kAhead = 16;
  std::array<KeyMatch, 128> batch;
  Merge merge = Start(keys);
  while (size_t taken = Take(merge, batch)) {
    if (mapped != nullptr) {
      for (size_t i = 0; i < std::min(taken, kAhead); ++i) {
        mapped->Prefetch(batch[i].record);
      }
    }
    for (size_t i = 0; i < taken; ++i) {
      if (mapped != nullptr && i + kAhead < taken) {
        mapped->Prefetch(batch[i + kAhead].record);
      }
      visit(batch[i]);
    }
  }
}

}  // namespace bbs

#endif  // BBS_COMMON_USER_KEY_INDEX_H_

// The records of a user-ID file indexed on the three fields the duplicate
// reports compare: `birthday`, `phone4` and the first few characters of
// `street_address`. For each value of a key it holds the numbers of the
// records that carry it, in file order, so that the records matching one
// new user can be visited in file order without reading the file again.
//
// Only the keys and 4-byte record numbers are held: about 12 bytes a
// record, 16 while the index is being built. Records are read as a walk
// reads them, so a partial last record counts with its missing bytes as
// zero bytes, and the file's end is where it stood when the build began.
#ifndef BBS_COMMON_USER_KEY_INDEX_H_
#define BBS_COMMON_USER_KEY_INDEX_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/record_file.h"

namespace bbs {

// Key values of up to 8 bytes and the record numbers of each.
class KeyLists {
 public:
  // Room for `records` records.
  void Reserve(size_t records) { added_.reserve(records); }
  // Adds the next record (the first is record 1) under `key`.
  void Add(std::string_view key);
  // Turns what was added into the lists; Find works from then on.
  void Seal();
  std::span<const uint32_t> Find(std::string_view key) const;
  // The bytes held now.
  size_t bytes() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t Slot(uint64_t key) const;
  void Grow();

  std::vector<uint64_t> keys_;  // by slot
  std::vector<uint32_t> ids_;   // by slot, kNone for a free slot
  int bits_ = 0;
  std::vector<uint32_t> counts_;   // by id; after Seal, where each list starts
  std::vector<uint32_t> added_;    // the id of each record, until Seal
  std::vector<uint32_t> records_;  // the lists, one after the other
};

class UserKeyIndex {
 public:
  // Reads `file` from record 1 to its end and indexes it, comparing
  // `street_prefix` characters of the street. nullptr when the index would
  // take more than `budget` bytes; the file has then been read up to the
  // point where that became clear.
  static std::unique_ptr<UserKeyIndex> Build(RecordFile& file,
                                             size_t street_prefix,
                                             size_t budget);

  std::span<const uint32_t> Birthday(std::string_view birthday) const {
    return birthday_.Find(birthday);
  }
  std::span<const uint32_t> Phone4(std::string_view phone4) const {
    return phone4_.Find(phone4);
  }
  // `street` is cut to the prefix the index was built with.
  std::span<const uint32_t> Street(std::string_view street) const {
    return street_.Find(street.substr(0, street_prefix_));
  }

  // How many records were indexed, and how many bytes of the file they
  // took (the last may be partial).
  long records() const { return records_; }
  off_t bytes() const { return bytes_; }

 private:
  explicit UserKeyIndex(size_t street_prefix) : street_prefix_(street_prefix) {}

  size_t street_prefix_;
  KeyLists birthday_;
  KeyLists phone4_;
  KeyLists street_;
  long records_ = 0;
  off_t bytes_ = 0;
};

// Visits every record number found in any of the three lists, in file
// order, once, telling in which of them it stands:
//   visit(record, in_first, in_second, in_third)
template <typename Visit>
void ForEachInFileOrder(std::span<const uint32_t> first,
                        std::span<const uint32_t> second,
                        std::span<const uint32_t> third, Visit visit) {
  constexpr uint32_t kEnd = UINT32_MAX;
  size_t i = 0, j = 0, k = 0;
  for (;;) {
    uint32_t a = i < first.size() ? first[i] : kEnd;
    uint32_t b = j < second.size() ? second[j] : kEnd;
    uint32_t c = k < third.size() ? third[k] : kEnd;
    uint32_t next = std::min(a, std::min(b, c));
    if (next == kEnd) return;
    visit(long(next), a == next, b == next, c == next);
    i += a == next;
    j += b == next;
    k += c == next;
  }
}

}  // namespace bbs

#endif  // BBS_COMMON_USER_KEY_INDEX_H_

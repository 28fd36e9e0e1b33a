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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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
  // Adds the next record under `key`.
  void Add(std::string_view key);
  // Turns what was added into the lists, the first record added being
  // record `first`; Find works from then on.
  void Seal(uint32_t first);
  std::span<const uint32_t> Find(std::string_view key) const {
    if (bits_ == 0) return {};
    const Slot& slot = slots_[SlotOf(KeyValue(key))];
    if (slot.id == kNone) return {};
    return std::span(records_).subspan(starts_[slot.id],
                                       starts_[slot.id + 1] - starts_[slot.id]);
  }
  // The bytes held now.
  size_t bytes() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // One key value: its list's number and, until Seal, its length.
  struct Slot {
    uint64_t key = 0;
    uint32_t id = kNone;  // kNone for a free slot
    uint32_t count = 0;
  };
  // A key of up to 8 bytes as a number; the usual widths copy whole.
  static uint64_t KeyValue(std::string_view key) {
    uint64_t value = 0;
    switch (key.size()) {
      case 8:
        std::memcpy(&value, key.data(), 8);
        break;
      case 4:
        std::memcpy(&value, key.data(), 4);
        break;
      case 3:
        std::memcpy(&value, key.data(), 3);
        break;
      default:
        if (key.empty()) break;
        std::memcpy(&value, key.data(), std::min(key.size(), sizeof value));
    }
    return value;
  }
  size_t SlotOf(uint64_t key) const {
    size_t mask = (size_t(1) << bits_) - 1;
    size_t slot = size_t((key * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
    while (slots_[slot].id != kNone && slots_[slot].key != key) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }
  void Grow();

  std::vector<Slot> slots_;
  int bits_ = 0;
  uint32_t lists_ = 0;
  std::vector<uint32_t> starts_;   // after Seal: where each list starts
  std::vector<uint32_t> added_;    // the list of each record, until Seal
  std::vector<uint32_t> records_;  // the lists, one after the other
};

class UserKeyIndex {
 public:
  // Reads `file` from record `first` on, `most` records at most or to its
  // end, and indexes them, comparing `street_prefix` characters of the
  // street. nullptr when the index would take more than `budget` bytes;
  // the file has then been read up to the point where that became clear.
  static std::unique_ptr<UserKeyIndex> Build(
      RecordFile& file, size_t street_prefix, size_t budget, long first = 1,
      long most = std::numeric_limits<long>::max());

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

  // The records indexed: the first, how many, where the last ends in the
  // file (it may be partial), and whether the file ends there.
  long first() const { return first_; }
  long records() const { return records_; }
  off_t bytes() const { return bytes_; }
  bool at_end() const { return at_end_; }

 private:
  explicit UserKeyIndex(size_t street_prefix) : street_prefix_(street_prefix) {}

  size_t street_prefix_;
  KeyLists birthday_;
  KeyLists phone4_;
  KeyLists street_;
  long first_ = 1;
  long records_ = 0;
  off_t bytes_ = 0;
  bool at_end_ = false;
};

// A record found in any of three lists, and in which of them it stands.
struct KeyMatch {
  uint32_t record;
  bool first, second, third;
};

// Merges three lists of record numbers in file order: every record in any
// of them comes once, in ascending order.
class FileOrderMerge {
 public:
  FileOrderMerge(std::span<const uint32_t> first,
                 std::span<const uint32_t> second,
                 std::span<const uint32_t> third)
      : first_(first), second_(second), third_(third) {}

  // Fills `out` with the next matches; how many, 0 at the end.
  size_t Take(std::span<KeyMatch> out) {
    constexpr uint32_t kEnd = UINT32_MAX;
    size_t taken = 0;
    while (taken < out.size()) {
      uint32_t a = i_ < first_.size() ? first_[i_] : kEnd;
      uint32_t b = j_ < second_.size() ? second_[j_] : kEnd;
      uint32_t c = k_ < third_.size() ? third_[k_] : kEnd;
      uint32_t next = std::min(a, std::min(b, c));
      if (next == kEnd) break;
      out[taken++] = {next, a == next, b == next, c == next};
      i_ += a == next;
      j_ += b == next;
      k_ += c == next;
    }
    return taken;
  }

 private:
  std::span<const uint32_t> first_, second_, third_;
  size_t i_ = 0, j_ = 0, k_ = 0;
};

// Visits every record of the three lists in file order, once:
// visit(const KeyMatch&). prefetch(record) is called some records ahead of
// the visit, so that fetching a matched record from memory overlaps with
// the work on the ones before it.
template <typename Prefetch, typename Visit>
void ForEachInFileOrder(std::span<const uint32_t> first,
                        std::span<const uint32_t> second,
                        std::span<const uint32_t> third, Prefetch prefetch,
                        Visit visit) {
  constexpr size_t kAhead = 16;
  std::array<KeyMatch, 128> batch;
  FileOrderMerge merge(first, second, third);
  while (size_t taken = merge.Take(batch)) {
    for (size_t i = 0; i < std::min(taken, kAhead); ++i) {
      prefetch(batch[i].record);
    }
    for (size_t i = 0; i < taken; ++i) {
      if (i + kAhead < taken) prefetch(batch[i + kAhead].record);
      visit(batch[i]);
    }
  }
}

}  // namespace bbs

#endif  // BBS_COMMON_USER_KEY_INDEX_H_

// Key values of up to 8 bytes, and for each the numbers of the records that
// carry it in the order they were added: the lists behind the user-key
// index (user_key_index.h). A list is found by hashing its key into a table
// kept at most half full. Add and Find run for every record and are inline,
// so that a key of a fixed width is copied as one word.
//
// Also the counting sort that turns items tagged with a group number into
// one array of groups, each in the order its items came.
#ifndef BBS_COMMON_KEY_LISTS_H_
#define BBS_COMMON_KEY_LISTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace bbs {

class KeyLists {
 public:
  // Room for `records` records.
  void Reserve(size_t records) { added_.reserve(records); }
  // Adds the next record under `key` (its first 8 bytes).
  void Add(std::string_view key) {
    // Half full at most, so a search ends soon at a free slot.
    if (2 * (size_t(lists_) + 1) > slots_.size()) Grow();
    uint64_t value = KeyValue(key);
    Slot& slot = slots_[SlotOf(value)];
    if (slot.id == kNone) {
      slot.key = value;
      slot.id = lists_++;
    }
    added_.push_back(slot.id);
  }
  // Turns what was added into the lists, the first record added being
  // record 1; Find works from then on.
  void Seal();
  // The records of `key`, in the order they were added.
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
  // One key value and the number of its list.
  struct Slot {
    uint64_t key = 0;
    uint32_t id = kNone;  // kNone for a free slot
  };
  static uint64_t KeyValue(std::string_view key) {
    uint64_t value = 0;
    if (!key.empty()) {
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

// A counting sort of the items 0 .. groups_of.size() - 1, item i being of
// group groups_of[i] (below `groups`): returns value(i) of every item, the
// items of group g at [(*starts)[g], (*starts)[g + 1]) in the order they
// came; `starts` gets groups + 1 entries.
template <typename Value>
std::vector<uint32_t> GroupItems(std::span<const uint32_t> groups_of,
                                 size_t groups, Value value,
                                 std::vector<uint32_t>* starts) {
  starts->assign(groups + 1, 0);
  for (uint32_t group : groups_of) ++(*starts)[group + 1];
  for (size_t g = 1; g <= groups; ++g) (*starts)[g] += (*starts)[g - 1];
  std::vector<uint32_t> next(starts->begin(), starts->end() - 1);
  std::vector<uint32_t> grouped(groups_of.size());
  for (size_t i = 0; i < groups_of.size(); ++i) {
    grouped[next[groups_of[i]]++] = value(i);
  }
  return grouped;
}

}  // namespace bbs

#endif  // BBS_COMMON_KEY_LISTS_H_

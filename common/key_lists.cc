#include "common/key_lists.h"

#include <algorithm>
#include <cstring>

namespace bbs {

uint64_t KeyLists::KeyValue(std::string_view key) {
  uint64_t value = 0;
  if (!key.empty()) {
    std::memcpy(&value, key.data(), std::min(key.size(), sizeof value));
  }
  return value;
}

size_t KeyLists::SlotOf(uint64_t key) const {
  size_t mask = (size_t(1) << bits_) - 1;
  size_t slot = size_t((key * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
  while (slots_[slot].id != kNone && slots_[slot].key != key) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void KeyLists::Grow() {
  std::vector<Slot> old = std::move(slots_);
  bits_ = bits_ == 0 ? 10 : bits_ + 1;
  slots_.assign(size_t(1) << bits_, Slot{});
  for (const Slot& slot : old) {
    if (slot.id != kNone) slots_[SlotOf(slot.key)] = slot;
  }
}

void KeyLists::Add(std::string_view key) {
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

void KeyLists::Seal() {
  records_ = GroupItems(
      added_, lists_, [](size_t r) { return uint32_t(r + 1); }, &starts_);
  std::vector<uint32_t>().swap(added_);
}

std::span<const uint32_t> KeyLists::Find(std::string_view key) const {
  if (bits_ == 0) return {};
  const Slot& slot = slots_[SlotOf(KeyValue(key))];
  if (slot.id == kNone) return {};
  return std::span(records_).subspan(starts_[slot.id],
                                     starts_[slot.id + 1] - starts_[slot.id]);
}

size_t KeyLists::bytes() const {
  return slots_.capacity() * sizeof(Slot) +
         (starts_.capacity() + added_.capacity() + records_.capacity()) *
             sizeof(uint32_t);
}

}  // namespace bbs

/*
 * Doubles a slot table from 1024 slots upward, and seals the added entries into grouped record
 * numbers counted from 1.
 */
#include "common/key_lists.h"

namespace bbs {

void KeyLists::Grow() {
  std::vector<Slot> old = std::move(slots_);
  bits_ = bits_ == 0 ? 10 : bits_ + 1;
  slots_.assign(size_t(1) << bits_, Slot{});
  for (const Slot& slot : old) {
    if (slot.id != kNone) slots_[SlotOf(slot.key)] = slot;
  }
}

void KeyLists::Seal() {
  records_ = GroupItems(
      added_, lists_, [](size_t r) { return uint32_t(r + 1); }, &starts_);
  // Swapping with an empty temporary releases the memory; clear() would keep the capacity, which
  // bytes() counts.
  std::vector<uint32_t>().swap(added_);
}

size_t KeyLists::bytes() const {
  return slots_.capacity() * sizeof(Slot) +
         (starts_.capacity() + added_.capacity() + records_.capacity()) *
             sizeof(uint32_t);
}

}  // namespace bbs

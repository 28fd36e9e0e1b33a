#include "common/user_key_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/user_id_record.h"

namespace bbs {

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
  ++slot.count;
  added_.push_back(slot.id);
}

void KeyLists::Seal(uint32_t first) {
  // Where each list starts, with the end behind the last.
  starts_.assign(size_t(lists_) + 1, 0);
  for (Slot& slot : slots_) {
    if (slot.id == kNone) continue;
    starts_[slot.id + 1] = slot.count;
    slot.count = 0;
  }
  for (size_t id = 1; id < starts_.size(); ++id) starts_[id] += starts_[id - 1];
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  records_.resize(added_.size());
  for (uint32_t r = 0; r < added_.size(); ++r) {
    records_[next[added_[r]]++] = first + r;
  }
  std::vector<uint32_t>().swap(added_);
}

size_t KeyLists::bytes() const {
  return slots_.capacity() * sizeof(Slot) +
         (starts_.capacity() + added_.capacity() + records_.capacity()) *
             sizeof(uint32_t);
}

std::unique_ptr<UserKeyIndex> UserKeyIndex::Build(RecordFile& file,
                                                  size_t street_prefix,
                                                  size_t budget, long first,
                                                  long most) {
  constexpr off_t kLength = UserIdRecord::kRecordLength;
  const off_t size = file.Size();
  const uint64_t in_file = uint64_t((size + kLength - 1) / kLength);
  const uint64_t last =
      std::min<uint64_t>(in_file, uint64_t(first - 1) + uint64_t(most));
  const uint64_t records = last >= uint64_t(first) ? last - first + 1 : 0;
  // The lists of the three keys, and the key of each record on the way.
  constexpr uint64_t kBytesPerRecord = 4 * sizeof(uint32_t);
  if (records >= UINT32_MAX || records * kBytesPerRecord > budget) {
    return nullptr;
  }
  if (last >= UINT32_MAX) return nullptr;
  auto index = std::unique_ptr<UserKeyIndex>(new UserKeyIndex(street_prefix));
  index->first_ = first;
  index->bytes_ = off_t(first - 1) * kLength;
  index->at_end_ = last == in_file;
  KeyLists* lists[] = {&index->birthday_, &index->phone4_, &index->street_};
  try {
    for (KeyLists* list : lists) list->Reserve(records);
    size_t held = 0;
    UserIdRecord user;
    for (uint64_t i = 1; i <= records; ++i) {
      long m = first - 1 + long(i);
      size_t got = file.Read(m, user.Image());
      if (got == 0) {
        index->at_end_ = true;
        break;
      }
      index->birthday_.Add(user.birthday());
      index->phone4_.Add(user.phone4());
      index->street_.Add(user.street_address().substr(0, street_prefix));
      index->records_ = long(i);
      index->bytes_ = off_t(m - 1) * kLength + off_t(got);
      // The key tables grow with the number of different values.
      if ((i & 1023) == 0 || i == records) {
        held = 0;
        for (KeyLists* list : lists) held += list->bytes();
        if (held + records * sizeof(uint32_t) > budget) return nullptr;
      }
      if (file.eof()) {
        index->at_end_ = true;
        break;
      }
    }
    for (KeyLists* list : lists) list->Seal(uint32_t(first));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return index;
}

}  // namespace bbs

#include "common/user_key_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/user_id_record.h"

namespace bbs {
namespace {

uint64_t KeyValue(std::string_view key) {
  uint64_t value = 0;
  std::memcpy(&value, key.data(), std::min(key.size(), sizeof value));
  return value;
}

}  // namespace

uint32_t KeyLists::Slot(uint64_t key) const {
  uint64_t mask = (uint64_t(1) << bits_) - 1;
  uint64_t slot = (key * 0x9e3779b97f4a7c15ULL) >> (64 - bits_);
  while (ids_[slot] != kNone && keys_[slot] != key) slot = (slot + 1) & mask;
  return uint32_t(slot);
}

void KeyLists::Grow() {
  std::vector<uint64_t> keys = std::move(keys_);
  std::vector<uint32_t> ids = std::move(ids_);
  bits_ = bits_ == 0 ? 10 : bits_ + 1;
  keys_.assign(size_t(1) << bits_, 0);
  ids_.assign(size_t(1) << bits_, kNone);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == kNone) continue;
    uint32_t slot = Slot(keys[i]);
    keys_[slot] = keys[i];
    ids_[slot] = ids[i];
  }
}

void KeyLists::Add(std::string_view key) {
  // Half full at most, so a search ends soon at a free slot.
  if (2 * (counts_.size() + 1) > ids_.size()) Grow();
  uint64_t value = KeyValue(key);
  uint32_t slot = Slot(value);
  if (ids_[slot] == kNone) {
    keys_[slot] = value;
    ids_[slot] = uint32_t(counts_.size());
    counts_.push_back(0);
  }
  ++counts_[ids_[slot]];
  added_.push_back(ids_[slot]);
}

void KeyLists::Seal() {
  // counts_ becomes where each list starts, with the end behind the last.
  uint32_t start = 0;
  for (uint32_t& count : counts_) {
    uint32_t n = count;
    count = start;
    start += n;
  }
  counts_.push_back(start);
  std::vector<uint32_t> next(counts_.begin(), counts_.end() - 1);
  records_.resize(added_.size());
  for (uint32_t r = 0; r < added_.size(); ++r) {
    records_[next[added_[r]]++] = r + 1;
  }
  std::vector<uint32_t>().swap(added_);
}

std::span<const uint32_t> KeyLists::Find(std::string_view key) const {
  if (bits_ == 0) return {};
  uint32_t slot = Slot(KeyValue(key));
  if (ids_[slot] == kNone) return {};
  uint32_t id = ids_[slot];
  return std::span(records_).subspan(counts_[id],
                                     counts_[id + 1] - counts_[id]);
}

size_t KeyLists::bytes() const {
  return keys_.capacity() * sizeof(uint64_t) +
         (ids_.capacity() + counts_.capacity() + added_.capacity() +
          records_.capacity()) *
             sizeof(uint32_t);
}

std::unique_ptr<UserKeyIndex> UserKeyIndex::Build(RecordFile& file,
                                                  size_t street_prefix,
                                                  size_t budget) {
  constexpr off_t kLength = UserIdRecord::kRecordLength;
  const off_t size = file.Size();
  const uint64_t records = uint64_t((size + kLength - 1) / kLength);
  // The lists of the three keys, and the key of each record on the way.
  constexpr uint64_t kBytesPerRecord = 4 * sizeof(uint32_t);
  if (records >= UINT32_MAX || records * kBytesPerRecord > budget) {
    return nullptr;
  }
  auto index = std::unique_ptr<UserKeyIndex>(new UserKeyIndex(street_prefix));
  KeyLists* lists[] = {&index->birthday_, &index->phone4_, &index->street_};
  try {
    for (KeyLists* list : lists) list->Reserve(records);
    size_t held = 0;
    UserIdRecord user;
    for (uint32_t m = 1; m <= records; ++m) {
      size_t got = file.Read(m, user.Image());
      if (got == 0) break;
      index->birthday_.Add(user.birthday());
      index->phone4_.Add(user.phone4());
      index->street_.Add(user.street_address().substr(0, street_prefix));
      index->records_ = m;
      index->bytes_ = off_t(m - 1) * kLength + off_t(got);
      // The key tables grow with the number of different values.
      if ((m & 1023) == 0 || m == records) {
        held = 0;
        for (KeyLists* list : lists) held += list->bytes();
        if (held + records * sizeof(uint32_t) > budget) return nullptr;
      }
      if (file.eof()) break;
    }
    for (KeyLists* list : lists) list->Seal();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return index;
}

}  // namespace bbs

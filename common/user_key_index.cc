#include "common/user_key_index.h"

#include <algorithm>
#include <new>

#include "common/user_id_record.h"

namespace bbs {

std::unique_ptr<UserKeyIndex> UserKeyIndex::Build(RecordFile& file,
                                                  size_t street_prefix,
                                                  size_t budget) {
  constexpr off_t kLength = UserIdRecord::kRecordLength;
  const uint64_t records = uint64_t((file.Size() + kLength - 1) / kLength);
  // The lists of the three keys, and the key of each record on the way.
  constexpr uint64_t kBytesPerRecord = 4 * sizeof(uint32_t);
  if (records >= UINT32_MAX || records * kBytesPerRecord > budget) {
    return nullptr;
  }
  auto index = std::unique_ptr<UserKeyIndex>(new UserKeyIndex(street_prefix));
  KeyLists* lists[] = {&index->birthday_, &index->phone4_, &index->street_};
  try {
    for (KeyLists* list : lists) list->Reserve(records);
    UserIdRecord user;
    for (uint64_t m = 1; m <= records; ++m) {
      size_t got = file.Read(long(m), user.Image());
      if (got == 0) break;
      index->birthday_.Add(user.birthday());
      index->phone4_.Add(user.phone4());
      index->street_.Add(user.street_address().substr(0, street_prefix));
      index->records_ = long(m);
      index->bytes_ = off_t(m - 1) * kLength + off_t(got);
      // The key tables grow with the number of different values.
      if ((m & 1023) == 0 || m == records) {
        size_t held = 0;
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

UserKeyIndex::Merge UserKeyIndex::Start(const UserKeys& keys) const {
  return {{birthday_.Find(keys.birthday), phone4_.Find(keys.phone4),
           street_.Find(keys.street.substr(0, street_prefix_))}};
}

size_t UserKeyIndex::Take(Merge& merge, std::span<KeyMatch> out) {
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
    out[taken++] = {record, at[0] == record, at[1] == record, at[2] == record};
    for (int k = 0; k < 3; ++k) next[k] += at[k] == record;
  }
  return taken;
}

}  // namespace bbs

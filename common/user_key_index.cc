/*
 * Builds the index in one pass over the file, adding the three compared fields of each record to
 * their lists and sealing the lists after the last one. The size is checked before the pass and
 * again during it, and a failed allocation counts as too large, so the caller gets either a sealed
 * index or nullptr.
 */
#include "common/user_key_index.h"

#include <algorithm>
#include <new>

#include "common/user_id_record.h"

namespace bbs {

std::unique_ptr<UserKeyIndex> UserKeyIndex::Build(RecordFile& file,
                                                  size_t street_prefix,
                                                  size_t budget) {
  constexpr off_t kLength = UserIdRecord::kRecordLength;
  // Rounds up so that a partial last record counts: 642 bytes are four whole records and 70 bytes
  // more, which gives 5.
  const uint64_t records = uint64_t((file.Size() + kLength - 1) / kLength);
  // The lists of the three keys, and the key of each record on the way.
  constexpr uint64_t kBytesPerRecord = 4 * sizeof(uint32_t);
  // UINT32_MAX must stay free as a record number, since Take uses it to mark the end of a list.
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

}  // namespace bbs

/*
 * Builds fixed-length records in memory: each starts as all spaces, has some fields laid over it
 * by offset and width, and is appended with no separator, so equal arguments give equal bytes.
 */
#include "tests/board_records.h"

#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs::e2e {
namespace {

void Put(std::string& record, const FieldLayout& field, std::string text) {
  // Pads or cuts the text to exactly the field's width, so the replacement never changes the
  // record's length or shifts later fields.
  text.resize(field.width, ' ');
  record.replace(field.offset, field.width, text);
}

}  // namespace

std::string Registrations(int count) {
  std::string bytes;
  bytes.reserve(size_t(count) * NewUserRecord::kRecordLength);
  for (int i = 0; i < count; ++i) {
    std::string record(NewUserRecord::kRecordLength, ' ');
    // Starting at 100000 keeps this six digits wide for counts up to 900000.
    Put(record, NewUserRecord::kLeadA, std::to_string(100000 + i));
    Put(record, NewUserRecord::kUserId, "USER NUMBER " + std::to_string(i));
    Put(record, NewUserRecord::kStreetAddress, "NEW ROAD " + std::to_string(i));
    Put(record, NewUserRecord::kBirthday, std::to_string(10000000 + 50 * i));
    bytes += record;
  }
  return bytes;
}

std::string Users(int count, std::string_view kind) {
  std::string bytes;
  for (int j = 0; j < count; ++j) {
    std::string record(UserIdRecord::kRecordLength, ' ');
    Put(record, UserIdRecord::kUserId,
        std::string(kind) + " USER " + std::to_string(j));
    // User 100 gets 10000100, the same birthday as registration 2 (50 * 2).
    Put(record, UserIdRecord::kBirthday, std::to_string(10000000 + j));
    Put(record, UserIdRecord::kStreetAddress,
        std::string(kind) + " LANE " + std::to_string(j));
    Put(record, UserIdRecord::kPhone4, std::string(kind));
    bytes += record;
  }
  return bytes;
}

}  // namespace bbs::e2e

/*
 * Builds record files in memory. Each user becomes one fixed-length record that starts as all
 * blanks, and Put lays the four given fields over it at the offsets of that record's layout.
 * Records follow each other in input order with no separator between them.
 */
#include "testing/user_file.h"

#include <algorithm>

#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs {
namespace {

// `value` into `field` of the record at `record`, cut to the field.
void Put(char* record, const FieldLayout& field, std::string_view value) {
  // The copy adds no terminating NUL and leaves the rest of the field alone, so a short value
  // stays padded by the blanks filled in beforehand.
  value.copy(record + field.offset, std::min(value.size(), field.width));
}

}  // namespace

std::string UserFile(const std::vector<UserFields>& users) {
  std::string bytes;
  for (const UserFields& user : users) {
    UserIdRecord record;
    record.bytes.fill(' ');
    char* at = record.bytes.data();
    Put(at, UserIdRecord::kUserId, user.user_id);
    Put(at, UserIdRecord::kBirthday, user.birthday);
    Put(at, UserIdRecord::kStreetAddress, user.street);
    Put(at, UserIdRecord::kPhone, user.phone);
    bytes.append(at, record.bytes.size());
  }
  return bytes;
}

std::string RegistrationFile(const std::vector<UserFields>& users) {
  std::string bytes;
  for (const UserFields& user : users) {
    std::string record(size_t(NewUserRecord::kRecordLength), ' ');
    Put(record.data(), NewUserRecord::kUserId, user.user_id);
    Put(record.data(), NewUserRecord::kBirthday, user.birthday);
    Put(record.data(), NewUserRecord::kStreetAddress, user.street);
    Put(record.data(), NewUserRecord::kPhone, user.phone);
    bytes += record;
  }
  return bytes;
}

}  // namespace bbs

// One existing user of a user-ID file ("userid.dta", "userid.dup"): the
// whole 143-byte record. `phone4` is taken as stored.
#ifndef BBS_COMMON_USER_ID_RECORD_H_
#define BBS_COMMON_USER_ID_RECORD_H_

#include <array>
#include <span>
#include <string_view>

#include "common/field.h"

namespace bbs {

struct UserIdRecord {
  static constexpr int kRecordLength = 143;

  static constexpr FieldSpec kUserId{"user_id", 0, 29};
  static constexpr FieldSpec kBirthday{"birthday", 58, 8};
  static constexpr FieldSpec kStreetAddress{"street_address", 66, 29};
  static constexpr FieldSpec kPhone{"phone", 124, 15};
  static constexpr FieldSpec kPhone4{"phone4", 139, 4};

  static constexpr std::array kFields = {kUserId, kBirthday, kStreetAddress,
                                         kPhone, kPhone4};

  std::array<char, kRecordLength> bytes{};

  std::span<char> Image() { return std::span(bytes); }
  std::string_view Field(const FieldSpec& field) const {
    return FieldOf(bytes.data(), field);
  }

  std::string_view user_id() const { return Field(kUserId); }
  std::string_view birthday() const { return Field(kBirthday); }
  std::string_view street_address() const { return Field(kStreetAddress); }
  std::string_view phone() const { return Field(kPhone); }
  std::string_view phone4() const { return Field(kPhone4); }
};

}  // namespace bbs

#endif  // BBS_COMMON_USER_ID_RECORD_H_

// One existing user of a user-ID file ("userid.dta", "userid.dup"): the
// whole 143-byte record, seven fixed-width fields that tile it exactly.
// Two of them are read by no program; they are named only so that a sheet
// (bbsrec) can fill them. `phone4` is taken as stored: no program derives it
// from `phone` in this file.
#ifndef BBS_COMMON_USER_ID_RECORD_H_
#define BBS_COMMON_USER_ID_RECORD_H_

#include <array>
#include <span>
#include <string_view>

#include "common/field.h"

namespace bbs {

struct UserIdRecord {
  static constexpr int kRecordLength = 143;

  static constexpr FieldLayout kUserId{"user_id", 0, 29};
  static constexpr FieldLayout kUnread29{"unread_29", 29, 29};
  static constexpr FieldLayout kBirthday{"birthday", 58, 8};
  static constexpr FieldLayout kStreetAddress{"street_address", 66, 29};
  static constexpr FieldLayout kUnread95{"unread_95", 95, 29};
  static constexpr FieldLayout kPhone{"phone", 124, 15};
  static constexpr FieldLayout kPhone4{"phone4", 139, 4};

  // In the order of their offsets, tiling the record.
  static constexpr std::array kFields = {kUserId,        kUnread29, kBirthday,
                                         kStreetAddress, kUnread95, kPhone,
                                         kPhone4};

  std::array<char, kRecordLength> bytes{};

  std::span<char> Image() { return std::span(bytes); }
  std::string_view Field(const FieldLayout& field) const {
    return FieldOf(bytes.data(), field);
  }

  std::string_view user_id() const { return Field(kUserId); }
  std::string_view birthday() const { return Field(kBirthday); }
  std::string_view street_address() const { return Field(kStreetAddress); }
  std::string_view phone() const { return Field(kPhone); }
  std::string_view phone4() const { return Field(kPhone4); }
};

static_assert(FieldsTile(UserIdRecord::kFields, UserIdRecord::kRecordLength));

}  // namespace bbs

#endif  // BBS_COMMON_USER_ID_RECORD_H_

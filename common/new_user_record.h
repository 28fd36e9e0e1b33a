// One registration of the new-user file: 1018-byte records, of which the
// programs map the first 1015 (dupfinder 1016). Two cuts of bytes 224 to 303
// coexist: signups reads `sex` (224, 2) and `referred_by` (226, 78); replies
// reads `question1_answer` (225, 79). Three runs of bytes are read by no
// program; they are named only so that a sheet (bbsrec) can fill them.
#ifndef BBS_COMMON_NEW_USER_RECORD_H_
#define BBS_COMMON_NEW_USER_RECORD_H_

#include <array>
#include <span>
#include <string_view>

#include "common/field.h"
#include "common/numeric_conversion.h"

namespace bbs {

struct NewUserRecord {
  static constexpr int kRecordLength = 1018;
  static constexpr size_t kMapped = 1015;
  static constexpr size_t kMappedInDupfinder = 1016;

  static constexpr FieldLayout kLeadA{"lead_a", 0, 9};
  static constexpr FieldLayout kLeadB{"lead_b", 9, 9};
  static constexpr FieldLayout kUserId{"user_id", 18, 29};
  static constexpr FieldLayout kMailLine2{"mail_line2", 47, 29};
  static constexpr FieldLayout kCidPhone{"cid_phone", 76, 29};
  static constexpr FieldLayout kStreetAddress{"street_address", 105, 29};
  static constexpr FieldLayout kMailLine4{"mail_line4", 134, 29};
  static constexpr FieldLayout kUnread163{"unread_163", 163, 29};
  static constexpr FieldLayout kPhone{"phone", 192, 15};
  static constexpr FieldLayout kSysType{"sys_type", 207, 3};
  static constexpr FieldLayout kUnread210{"unread_210", 210, 6};
  static constexpr FieldLayout kBirthday{"birthday", 216, 8};
  static constexpr FieldLayout kSex{"sex", 224, 2};
  static constexpr FieldLayout kQuestion1Answer{"question1_answer", 225, 79};
  static constexpr FieldLayout kReferredBy{"referred_by", 226, 78};
  static constexpr FieldLayout kVoicePhone{"voice_phone", 304, 79};
  static constexpr FieldLayout kUnread383{"unread_383", 383, 635};

  // In the order of their offsets, tiling the record with signups' cut of
  // bytes 224 to 303 (question1_answer lies over `sex` and `referred_by`).
  static constexpr std::array kFields = {
      kLeadA,    kLeadB,         kUserId,     kMailLine2,
      kCidPhone, kStreetAddress, kMailLine4,  kUnread163,
      kPhone,    kSysType,       kUnread210,  kBirthday,
      kSex,      kReferredBy,    kVoicePhone, kUnread383};

  // The record image; a read fills its first kMapped (or
  // kMappedInDupfinder) bytes.
  std::array<char, kMappedInDupfinder> bytes{};

  std::span<char> Image(size_t mapped = kMapped) {
    return std::span(bytes).first(mapped);
  }
  std::string_view Field(const FieldLayout& field) const {
    return FieldOf(bytes.data(), field);
  }

  std::string_view lead_a() const { return Field(kLeadA); }
  std::string_view lead_b() const { return Field(kLeadB); }
  std::string_view user_id() const { return Field(kUserId); }
  std::string_view mail_line2() const { return Field(kMailLine2); }
  std::string_view cid_phone() const { return Field(kCidPhone); }
  std::string_view street_address() const { return Field(kStreetAddress); }
  std::string_view mail_line4() const { return Field(kMailLine4); }
  std::string_view phone() const { return Field(kPhone); }
  std::string_view sys_type() const { return Field(kSysType); }
  std::string_view birthday() const { return Field(kBirthday); }
  std::string_view sex() const { return Field(kSex); }
  std::string_view question1_answer() const { return Field(kQuestion1Answer); }
  std::string_view referred_by() const { return Field(kReferredBy); }
  std::string_view voice_phone() const { return Field(kVoicePhone); }

  // True when the record marks the end of the registrations: neither of its
  // first two bytes is a digit 1 to 9 (blanks, zero bytes, "00").
  bool EndOfData() const {
    return DigitValue(bytes[0]) + DigitValue(bytes[1]) == 0;
  }
};

static_assert(FieldsTile(NewUserRecord::kFields, NewUserRecord::kRecordLength));

}  // namespace bbs

#endif  // BBS_COMMON_NEW_USER_RECORD_H_

// The keys that make two records a candidate pair: a pair is compared when
// the new record and the old record yield one (kind, value) key in common.
// Both sides yield their keys from this one function, so an index of the
// old records' keys finds a new record's candidates by looking its keys up.
//
// The duplicate reports' three keys come first, so that every pair those
// reports list is a candidate here too (unless its value is blank or junk):
//
//   birthday        the birthday as a date
//   phone4          the last four digits of each phone number; for a
//                   registration also the four characters dupfinder takes
//                   from `phone`, for a user the stored `phone4`, where they
//                   are four digits
//   street-prefix   the first 3 bytes of the street (default pairing) or 4
//                   (users, within), upper-cased, as the reports cut it
//
// and then keys that still bring a pair together after its fields each
// changed a little:
//
//   name            the normalised name's words in sorted order (the same
//                   name, or its given and family names swapped), and
//                   those of address line 2 where it holds the full name
//                   again (the town on line 4)
//   family-year     a sound key of the family name (the last word of two
//                   letters or more, or the first word, for names swapped)
//                   with the given name's initial and the year of birth (a
//                   typo in the given or family name, a changed birthday
//                   day or month); a user ID's number and a middle initial
//                   at the end are no family name
//   name-sound      the sound keys of the name's words, in sorted order,
//                   with the zip code (line 4): typos that keep the sound
//                   where birthday, street and phone changed but the town
//                   did not
//   phone7          the last seven digits of each phone number
//   house-street    the house number and the first four letters of the
//                   street name
//   birthday-swap   the birthday with day and month in order (a day and
//                   month swapped), with the initials of the name's first
//                   and last words in order
//   birthday-year   month, day and the year halved, twice (a year one
//                   off), with the same initials
//
// and keys that need the town (the words of address line 4 that hold no
// digit, less a state's two letters, else those of line 2), which a
// hand-typed registration keeps far more often than its zip code, street,
// phone or birthday: each joins the town to pieces of other fields that
// survive a slip in them, so that a pair whose name, birthday, street,
// phone and zip code each changed a little still shares one:
//
//   town-street     the first four letters of the street's name and the
//                   count of the house number's digits, with the initials
//                   of the given and family names in order (a mistyped
//                   house number)
//   town-sound      the sound keys of the name's words in sorted order (a
//                   misspelt name where the zip code changed)
//
// and keys of loose pieces of two or three fields, for slips in all of
// them, each with a cap of its own far below the run's (KeyKindCap):
//
//   phone-wild      the first phone's last seven digits with the first two
//                   or the last two of the last four wild, with the given
//                   name's initial (a digit of the number mistyped or two
//                   swapped, the family name changed)
//   family-day      family-year's sound and initial with the day and
//                   month of birth in order (the year mistyped, or day
//                   and month swapped)
//   given-date      the sound key of the given name and the town with the
//                   day and month of birth in order (a marriage or a
//                   misspelt family name where the year was mistyped)
//
// A blank or junk value yields no key (no birthday for a date that is not
// one, no phone key for a junk number, no street key for a street without
// a street name, such as "12" or "APT 4", or of blanks). The
// value is a 64-bit hash that already tells the kinds apart: two keys of
// different kinds never share a value, so one table over the values serves
// every kind.
#ifndef BBS_DUPREVIEW_BLOCKING_KEYS_H_
#define BBS_DUPREVIEW_BLOCKING_KEYS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dupreview/pairing.h"
#include "dupreview/person.h"

namespace bbs {

enum class KeyKind : uint8_t {
  kBirthday,
  kPhone4,
  kStreetPrefix,
  kName,
  kFamilyYear,
  kNameSound,
  kPhone7,
  kHouseStreet,
  kBirthdaySwap,
  kBirthdayYear,
  kTownStreet,
  kTownSound,
  kPhoneWild,
  kFamilyDay,
  kGivenDate,
};
inline constexpr int kKeyKinds = int(KeyKind::kGivenDate) + 1;
// A key's value holds its kind in its top four bits.
static_assert(kKeyKinds <= 16);

// "birthday", "phone4", "street-prefix", "name", "family-year",
// "name-sound", "phone7", "house-street", "birthday-swap", "birthday-year",
// "town-street", "town-sound", "phone-wild", "family-day", "given-date".
std::string_view KeyKindName(KeyKind kind);
std::optional<KeyKind> KeyKindNamed(std::string_view name);

// The most old records a value of `kind` may hold before the index skips
// it, when the run's cap is `block_cap`: the kind's own cap where it has
// one and it is lower.
long KeyKindCap(KeyKind kind, long block_cap);

// The kind a key value belongs to (its top four bits).
inline KeyKind KindOfValue(uint64_t value) { return KeyKind(value >> 60); }

struct BlockingKey {
  KeyKind kind;
  uint64_t value;
  bool operator==(const BlockingKey&) const = default;
};

// At most this many keys a record.
inline constexpr int kMostBlockingKeys = 32;

struct BlockingKeys {
  std::array<BlockingKey, kMostBlockingKeys> keys;
  int count = 0;

  std::span<const BlockingKey> view() const {
    return std::span(keys).first(size_t(count));
  }
};

// The keys of one record, each (kind, value) once, in KeyKind order.
// `raw` are the record's stored fields (RawFieldsOf), for the reports' own
// cuts of the phone and the street; `person` the same record normalised.
BlockingKeys BlockingKeysOf(const Person& person, const RawFields& raw,
                            Pairing pairing);

// The readable form of one of the record's keys, e.g. "03/14/62",
// "0199", "123 ", "SMITH BOB", "S530 62": for the head's list of values
// held by too many records and for explain. Board bytes (code page 437)
// where the key is cut from a stored field. Empty when the record does not
// yield `key`.
std::string BlockingKeyText(const Person& person, const RawFields& raw,
                            Pairing pairing, BlockingKey key);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_BLOCKING_KEYS_H_

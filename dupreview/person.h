// What dupreview compares of one record: its name, birthday, street, phone
// numbers and the two free address lines, each put in one canonical form so
// that "Smith, Bob" and "BOB SMITH", "123 N. Main Street" and "123 north
// main st", "(217) 555-0199 AFTER 6 PM" and "217-555-0199" can be compared
// at all.
//
// A Person is a small plain value with fixed-size buffers and no heap: a
// run makes one for each of a million users on many threads and keeps them
// all. It holds no pointer into the record it was made from; the stored
// bytes, for display and for a verdict's fingerprint, are taken from the
// record itself through RawFields.
//
// Normalising, for every text field: letters are upper-cased, every byte
// that is not a letter or digit (punctuation, control bytes, code page 437
// symbols) separates words, runs of separators become one blank, and the
// blanks at either end go. Accented letters of code page 437 count as their
// plain letters (an e with an accent is E). A field with no letter or digit
// is blank.
#ifndef BBS_DUPREVIEW_PERSON_H_
#define BBS_DUPREVIEW_PERSON_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs {

// A short upper-case text of at most kCapacity bytes; longer text is cut.
template <size_t kCapacity>
struct ShortText {
  std::array<char, kCapacity> chars{};
  uint8_t size = 0;

  std::string_view view() const { return {chars.data(), size}; }
  bool blank() const { return size == 0; }
};

// The digits of one telephone number, at most 15, packed four bits a digit
// with their count in the top four bits, so that three take 24 bytes. Zero
// digits means none.
struct PhoneDigits {
  uint64_t packed = 0;  // digit i (from the left) in bits 4i .. 4i+3

  int size() const { return int(packed >> 60); }
  bool blank() const { return size() == 0; }
  int digit(int i) const { return int((packed >> (4 * i)) & 0xF); }
  // The last `n` digits as a number (all of them when there are fewer).
  uint64_t Last(int n) const;
  std::string text() const;  // the digits, e.g. "2175550199"
  static PhoneDigits Of(std::string_view digits);  // from '0'..'9' only
};

// A date of birth that is a real calendar date; all zero when blank.
struct Birthday {
  uint8_t month = 0;  // 1-12
  uint8_t day = 0;    // 1-31, valid for the month (29/02 in any year)
  uint8_t year = 0;   // the two digits as stored, 0-99, plus 1 (1 = "00")

  bool blank() const { return month == 0; }
  int yy() const { return year - 1; }
  // "MM/DD/YY"
  std::string text() const;
};

// One free-text line (the address lines), kept as what comparing it needs:
// a hash of its normalised text for equality and a 64-bit set of the
// hashed letter pairs it contains for closeness.
struct LineSketch {
  uint32_t hash = 0;  // 0 only when blank
  // The line holds the record's own name again (its family name, or the
  // whole name, among its words), as line 2 often does: comparing it
  // would weigh the name a second time.
  bool repeats_name = false;
  uint64_t bigrams = 0;  // bit (h % 64) for each pair of adjacent characters

  bool blank() const { return hash == 0; }
};

// The generation written after a name: JR, SR, II, III, IV (the last one
// written where there are several).
enum class Generation : uint8_t { kNone, kJunior, kSenior, kII, kIII, kIV };

struct Person {
  static constexpr int kMostPhones = 3;

  // The record's number in its file, from 1 (32 bits keep a Person within
  // two cache lines).
  int32_t record = 0;

  // The name of the user_id, normalised, without a title before it or a
  // generation after it, and a "family, given" order turned round: "BOB
  // SMITH" for "Mr. Smith, Bob Jr.".
  ShortText<29> name;
  // The street, normalised, its words in canonical form ("123 N MAIN ST"),
  // and where in it the house number is: its first bytes ("123": size 3,
  // at 0), or, for a box, the box's number at its end ("PO BOX 12": size 2
  // at 7; "RR 2 BOX 12"); size 0 when there is none. A box in any of its
  // writings has one form: PO BOX 12, PMB 12, RR 2 BOX 12, HC 1 BOX 5, or a
  // route alone, RR 2. A street without a street name (a house number or
  // a unit alone: "12", "#12 A", "APT 4", "12-14") is blank: it says
  // nothing of where.
  ShortText<29> street;
  uint8_t house_number_size = 0;
  uint8_t house_number_at = 0;
  Birthday birthday;
  uint8_t phone_count = 0;  // phones[0 .. phone_count)
  // The generation the name gave and `name` leaves out: a father and his
  // son of one name differ only here.
  Generation generation = Generation::kNone;
  std::array<PhoneDigits, kMostPhones> phones;
  LineSketch line2;  // mail_line2, or a user's unread field at offset 29
  LineSketch line4;  // mail_line4, or a user's unread field at offset 95

  std::string_view house_number() const {
    return street.view().substr(house_number_at, house_number_size);
  }
  // The street without its house number and the blank after it; a box's
  // is where it is, without the word BOX: "PO", "PMB", "RR 2", "HC 1".
  std::string_view street_name() const;
};
static_assert(sizeof(Person) <= 128);

// A registration of bbssup.txt. Its phones are `phone`, `cid_phone` and
// `voice_phone`, in that order, each that holds a number; the same number
// twice is kept once.
Person PersonOfRegistration(const NewUserRecord& record, long number);

// A user of userid.dta or userid.dup. Its phone is `phone`; where `phone`
// holds no digit, the stored `phone4` stands in (four digits, compared as a
// number's last four).
Person PersonOfUser(const UserIdRecord& record, long number);

// The stored bytes of a record's compared fields, as views into the record
// (which must outlive them), whole fields with their trailing blanks.
struct RawFields {
  std::string_view name;      // user_id
  std::string_view birthday;  // birthday
  std::string_view street;    // street_address
  // A registration: phone, cid_phone, voice_phone. A user: phone, phone4
  // and an empty view.
  std::array<std::string_view, 3> phones;
  std::string_view line2;     // mail_line2, or the unread field at offset 29
  std::string_view line4;     // mail_line4, or the unread field at offset 95
  bool registration = false;  // of bbssup.txt, not of a user-ID file
};
RawFields RawFieldsOf(const NewUserRecord& record);
RawFields RawFieldsOf(const UserIdRecord& record);

// A fingerprint of a pair's compared fields as stored: FNV-1a 64 over the
// new record's fields and then the old record's, in RawFields order (name,
// birthday, street, the phones, line2, line4; an empty view is left out),
// each field's bytes preceded by one byte holding their count. A verdict
// holds while the fingerprint of its pair stays the same.
uint64_t Fingerprint(const RawFields& fresh, const RawFields& old);
// The fingerprint as 16 lowercase hex digits.
std::string FingerprintText(uint64_t fingerprint);

// The normalised form of one text field, as described at the top of this
// file, cut to `capacity` bytes (and the blank that may then end it).
std::string NormalisedText(std::string_view bytes, size_t capacity = 29);

// The digits of the first telephone number in free text: the digits of the
// first run of digits and separators (blanks, brackets, dots, hyphens,
// slashes, '+'), ended by a letter once it holds seven digits or at 15
// digits; a leading 1 before ten more digits is dropped. Blank for junk:
// fewer than four digits, or all digits the same ("0000", "9999999").
PhoneDigits PhoneDigitsOf(std::string_view bytes);

// The birthday MM/DD/YY (any single separators; "031462" too) when it is a
// real date, else blank ("00/00/00", "13/45/99", "ABC", blanks).
Birthday BirthdayOf(std::string_view bytes);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PERSON_H_

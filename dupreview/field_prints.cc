/*
 * Turns each compared field of a record into a 32-bit print and tells from two sets of prints
 * which fields changed. SidePrintsOf hashes the bytes as stored, ChangedFields packs the
 * differences of both records into one bit mask, and ChangedFieldsText puts the mask into words.
 * PairPrintsText and ParsePairPrints write and read the same prints as a text cell, both walking
 * kFields, so the order of the fields is part of the format.
 */
#include "dupreview/field_prints.h"

#include "common/fnv1a.h"

namespace bbs {
namespace {

// The length goes in before the bytes so that values hashed in a row cannot slide into each other:
// "ab", "c" and "a", "bc" give different input. Just the low byte of the length is used, so 256
// counts as 0.
uint64_t WithLength(uint64_t hash, std::string_view bytes) {
  return Fnv1a64(
      bytes,
      Fnv1a64Step(hash, static_cast<unsigned char>(bytes.size() & 0xff)));
}

uint32_t Folded(uint64_t hash) { return uint32_t(hash ^ (hash >> 32)); }

std::string Hex8(uint32_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4)
    text[size_t(i)] = kDigits[value & 15];
  return text;
}

// Takes exactly eight digits, which fill the 32 bits without overflow, and refuses upper case, so
// a print has one spelling. On failure the value may be half built.
bool ParseHex8(std::string_view text, uint32_t* value) {
  if (text.size() != 8) return false;
  *value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    *value = *value << 4 | uint32_t(digit);
  }
  return true;
}

}  // namespace

SidePrints SidePrintsOf(const RawFields& side) {
  auto print = [](std::string_view bytes) {
    return Folded(WithLength(kFnv1a64Basis, bytes));
  };
  SidePrints prints{};
  prints[size_t(Field::kName)] = print(side.name);
  prints[size_t(Field::kBirthday)] = print(side.birthday);
  prints[size_t(Field::kStreet)] = print(side.street);
  uint64_t phones = kFnv1a64Basis;
  for (std::string_view phone : side.phones) {
    // Empty phones are skipped, so an empty slot between two numbers leaves the print as it was. A
    // record with no phone at all keeps the bare starting value.
    if (!phone.empty()) phones = WithLength(phones, phone);
  }
  prints[size_t(Field::kPhone)] = Folded(phones);
  prints[size_t(Field::kLine2)] = print(side.line2);
  prints[size_t(Field::kLine4)] = print(side.line4);
  return prints;
}

PairPrints PairPrintsOf(const RawFields& fresh, const RawFields& old) {
  return {SidePrintsOf(fresh), SidePrintsOf(old)};
}

uint32_t ChangedFields(const PairPrints& then, const PairPrints& now) {
  uint32_t changed = 0;
  for (size_t f = 0; f < kFieldCount; ++f) {
    // With six fields the new record takes bits 0 to 5 and the old one bits 6 to 11: a changed old
    // street, field 2, sets bit 8.
    if (then.fresh[f] != now.fresh[f]) changed |= 1u << f;
    if (then.old[f] != now.old[f]) changed |= 1u << (kFieldCount + f);
  }
  return changed;
}

std::string ChangedFieldsText(uint32_t changed) {
  std::string text;
  for (Field field : kFields) {
    bool fresh = NewFieldChanged(changed, field);
    bool old = OldFieldChanged(changed, field);
    if (!fresh && !old) continue;
    if (!text.empty()) text += ", ";
    text += std::string(FieldName(field)) + " of " +
            (fresh && old ? "both records"
             : fresh      ? "the new record"
                          : "the old record");
  }
  return text;
}

std::string PairPrintsText(const PairPrints& prints) {
  std::string text;
  for (Field field : kFields) {
    if (!text.empty()) text += ';';
    text += std::string(FieldName(field)) + "=" +
            Hex8(prints.fresh[size_t(field)]) + "." +
            Hex8(prints.old[size_t(field)]);
  }
  return text;
}

bool ParsePairPrints(std::string_view text, PairPrints* prints,
                     std::string* why) {
  for (Field field : kFields) {
    const std::string name = std::string(FieldName(field)) + "=";
    size_t end = text.find(';');
    std::string_view part = text.substr(0, end);
    uint32_t fresh = 0, old = 0;
    // The 17 are two prints of 8 digits and the dot. The length is checked before the dot is
    // looked up, so a short part is never read past its end.
    if (!part.starts_with(name) || part.size() != name.size() + 17 ||
        part[name.size() + 8] != '.' ||
        !ParseHex8(part.substr(name.size(), 8), &fresh) ||
        !ParseHex8(part.substr(name.size() + 9), &old)) {
      *why = "where " + name +
             "NEW.OLD belongs (8 lower-case hex digits each), the cell "
             "holds something else";
      return false;
    }
    // Fields are stored as they are read, so after a failure further on the earlier ones are
    // already overwritten.
    prints->fresh[size_t(field)] = fresh;
    prints->old[size_t(field)] = old;
    bool last = field == kFields.back();
    // A semicolon has to follow each field but the last. The test catches both a cell that stops
    // early and one that goes on too long.
    if (last != (end == std::string_view::npos)) {
      *why = last ? "more after line4"
                  : "ends after " + std::string(FieldName(field)) +
                        "; six fields are needed";
      return false;
    }
    if (!last) text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace bbs

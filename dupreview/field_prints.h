// Prints of a pair's compared fields one by one, as stored: for each field,
// a 32-bit FNV-1a print of the new record's bytes and one of the old
// record's. A verdict keeps them, so that when its pair's fingerprint no
// longer holds a later night can say which field of which record changed,
// and can recognise a record that moved to another record number (a new
// batch) by its fields.
//
// In a verdict file, the cell
//   name=1a2b3c4d.5e6f7a8b;birthday=...;street=...;phone=...;line2=...;line4=...
// the fields in Field order, each with the new record's print, a dot and
// the old record's, 8 lowercase hex digits each.
#ifndef BBS_DUPREVIEW_FIELD_PRINTS_H_
#define BBS_DUPREVIEW_FIELD_PRINTS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dupreview/compare.h"
#include "dupreview/person.h"

namespace bbs {

// One record's prints, by Field. The phone's print covers every phone
// field the record has (a registration's three, a user's phone and
// phone4), each preceded by its length, as the fingerprint takes them.
using SidePrints = std::array<uint32_t, kFieldCount>;
SidePrints SidePrintsOf(const RawFields& side);

struct PairPrints {
  SidePrints fresh{}, old{};
  bool operator==(const PairPrints&) const = default;
};
PairPrints PairPrintsOf(const RawFields& fresh, const RawFields& old);

// The fields that differ between two pairs' prints: bit f for field f of
// the new record, bit kFieldCount + f for the old record's.
uint32_t ChangedFields(const PairPrints& then, const PairPrints& now);
inline bool NewFieldChanged(uint32_t changed, Field field) {
  return (changed >> size_t(field) & 1) != 0;
}
inline bool OldFieldChanged(uint32_t changed, Field field) {
  return (changed >> (kFieldCount + size_t(field)) & 1) != 0;
}

// The changed fields in words, in Field order: "street of the new record,
// phone of both records"; empty when none.
std::string ChangedFieldsText(uint32_t changed);

// The cell, and back: false with `why` on a cell that is not one.
std::string PairPrintsText(const PairPrints& prints);
bool ParsePairPrints(std::string_view text, PairPrints* prints,
                     std::string* why);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELD_PRINTS_H_

#include "dupreview/fields/street.h"

#include <string_view>

#include "dupreview/fields/jaro_winkler.h"

namespace bbs {
namespace {

// Two house numbers one digit apart or with two neighbouring digits swapped.
bool NumbersClose(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  int first = -1, count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++count > 2) return false;
    if (count == 1) first = int(i);
    if (count == 2 && (int(i) != first + 1 || a[i] != b[size_t(first)] ||
                       b[i] != a[size_t(first)])) {
      return false;
    }
  }
  return true;
}

// Whether both streets hold the same digits in the same order, and some:
// a box whose word was mistyped ("PO BOXX 1234") is not read as a box and
// so has no house number, yet its number is the other's. Only for a street
// without a house number: 12 MAIN ST APT 3 is not 1 MAIN ST APT 23.
bool SameDigits(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, j = 0, seen = 0;
  while (true) {
    while (i < a.size() && !digit(a[i])) ++i;
    while (j < b.size() && !digit(b[j])) ++j;
    if (i == a.size() || j == b.size()) break;
    if (a[i++] != b[j++]) return false;
    ++seen;
  }
  return i == a.size() && j == b.size() && seen > 0;
}

// The kind of street a name ends in (ST, AVE, RD, ...): its last such word
// after its first (a first ST is a saint, "ST CHARLES"); empty for none.
std::string_view StreetType(std::string_view name) {
  static constexpr std::string_view kTypes[] = {
      "ST",  "AVE", "RD",   "DR",  "LN",  "CT",   "BLVD", "PL",
      "CIR", "TER", "PKWY", "HWY", "SQ",  "TRL",  "WAY",  "EXPY",
      "FWY", "ALY", "CRES", "PT",  "RTE", "LOOP", "PIKE", "ROW"};
  std::string_view type;
  size_t at = name.find(' ');
  while (at != std::string_view::npos) {
    size_t begin = at + 1;
    at = name.find(' ', begin);
    std::string_view word = name.substr(begin, at - begin);
    for (std::string_view t : kTypes) {
      if (word == t) type = t;
    }
  }
  return type;
}

// Oak Street and Oak Avenue are two streets a town may well have both of:
// a street alike under another kind of street is not one address spelled
// differently.
bool OtherStreetTypes(std::string_view a, std::string_view b) {
  std::string_view ta = StreetType(a), tb = StreetType(b);
  return !ta.empty() && !tb.empty() && ta != tb;
}

}  // namespace

Level CompareStreets(const Person& a, const Person& b) {
  if (a.street.blank() || b.street.blank()) return Level::kBlank;
  std::string_view sa = a.street.view(), sb = b.street.view();
  if (sa == sb) return Level::kExact;
  std::string_view na = a.house_number(), nb = b.house_number();
  std::string_view ma = a.street_name(), mb = b.street_name();
  bool same_number = na == nb;
  if (same_number && !na.empty()) {
    // One house number: the names decide. Names too far apart for
    // number-close-name leave the whole street short of close too, but
    // for a pair of very short names, which the whole street decides.
    bool near = JaroWinklerAtLeast(ma, mb, 0.70);
    if ((near || ma.size() < 4 || mb.size() < 4) &&
        JaroWinklerAtLeast(sa, sb, 0.92) && !OtherStreetTypes(ma, mb)) {
      return Level::kClose;
    }
    if (near) return Level::kNumberCloseName;
  } else if ((same_number || NumbersClose(na, nb) ||
              ((na.empty() || nb.empty()) && SameDigits(sa, sb))) &&
             JaroWinklerAtLeast(sa, sb, 0.92) && !OtherStreetTypes(ma, mb)) {
    return Level::kClose;
  }
  if (!ma.empty() && ma == mb) return Level::kSameName;
  return Level::kDifferent;
}

}  // namespace bbs

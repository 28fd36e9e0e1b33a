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
        JaroWinklerAtLeast(sa, sb, 0.92)) {
      return Level::kClose;
    }
    if (near) return Level::kNumberCloseName;
  } else if ((same_number || NumbersClose(na, nb)) &&
             JaroWinklerAtLeast(sa, sb, 0.92)) {
    return Level::kClose;
  }
  if (!ma.empty() && ma == mb) return Level::kSameName;
  return Level::kDifferent;
}

}  // namespace bbs

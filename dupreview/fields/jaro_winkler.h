// The Jaro-Winkler similarity of two byte strings, which the name and the
// street compare by.
#ifndef BBS_DUPREVIEW_FIELDS_JARO_WINKLER_H_
#define BBS_DUPREVIEW_FIELDS_JARO_WINKLER_H_

#include <string_view>

namespace bbs {

// 0 to 1 (1 for equal, 0 when either is empty), with the usual prefix scale
// 0.1 over at most four bytes. Strings of up to 64 bytes.
double JaroWinkler(std::string_view a, std::string_view b);

// Whether the Jaro-Winkler similarity of `a` and `b` is at least `least`.
// Most pairs compared are far apart, and a bound settles them first: a byte
// whose letter the other string lacks matches nothing, so no more bytes
// match than either string has of the other's letters, and the common
// prefix adds at most 0.4 of what the Jaro similarity leaves.
bool JaroWinklerAtLeast(std::string_view a, std::string_view b, double least);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_FIELDS_JARO_WINKLER_H_

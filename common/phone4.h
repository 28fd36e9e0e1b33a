// The four characters of a new user's telephone number that dupfinder
// compares with the `phone4` of every existing user.
#ifndef BBS_COMMON_PHONE4_H_
#define BBS_COMMON_PHONE4_H_

#include <string>
#include <string_view>

namespace bbs {

// `phone` is the 15-character field of the new-user record. With t the
// number of blanks (code 32 only) that end it, the result is its characters
// 12 - t to 15 - t (numbered from 1): the four that end with its last
// non-blank character. For t of 8 and more it stays at characters 4 to 7,
// trailing blanks included, so 15 blanks give four blanks. Nothing inside
// the number is removed: brackets, hyphens and NUL bytes stay.
std::string DerivePhone4(std::string_view phone);

}  // namespace bbs

#endif  // BBS_COMMON_PHONE4_H_

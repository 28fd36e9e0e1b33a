// The three ways dupreview pairs records, and their names in its files
// ("default", "users", "within").
//
//   default  each registration of bbssup.txt against each user of
//            userid.dta
//   users    each user of userid.dup against each user of userid.dta,
//            leaving out a pair with the same user_id bytes
//   within   user j of userid.dta against each user i < j of the same file
#ifndef BBS_DUPREVIEW_PAIRING_H_
#define BBS_DUPREVIEW_PAIRING_H_

#include <optional>
#include <string_view>

namespace bbs {

enum class Pairing { kDefault, kUsers, kWithin };

std::string_view PairingName(Pairing pairing);
std::optional<Pairing> PairingNamed(std::string_view name);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PAIRING_H_

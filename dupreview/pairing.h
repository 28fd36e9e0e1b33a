// The three ways dupreview pairs records, their names in its files
// ("default", "users", "within"), the files of their two sides, and which
// pairs of record numbers each holds.
//
//   default  each registration of bbssup.txt against each user of
//            userid.dta
//   users    each user of userid.dup against each user of userid.dta,
//            leaving out a pair with the same user_id bytes
//   within   user j of userid.dta against each user i < j of the same file
#ifndef BBS_DUPREVIEW_PAIRING_H_
#define BBS_DUPREVIEW_PAIRING_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bbs {

enum class Pairing { kDefault, kUsers, kWithin };

std::string_view PairingName(Pairing pairing);
std::optional<Pairing> PairingNamed(std::string_view name);

// The files of the new and the old side.
std::string_view NewSideFile(Pairing pairing);
std::string_view OldSideFile(Pairing pairing);

// The two records' user_id bytes, for the rule of users.
struct PairUserIds {
  std::string new_user_id, old_user_id;
};

// Why `pairing` has no pair NEW OLD when its sides hold `new_count` and
// `old_count` records ("no record 40577 in userid.dta, which holds 40000
// records"; within: the old record must come first; users: the same user
// ID is left out), or empty when it has one. `user_ids` is asked only in
// users, and only for record numbers within the counts.
std::string WhyNoPair(Pairing pairing, uint64_t new_count, uint64_t old_count,
                      uint64_t new_record, uint64_t old_record,
                      const std::function<PairUserIds()>& user_ids);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_PAIRING_H_

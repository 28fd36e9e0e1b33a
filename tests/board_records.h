// End-to-end tests: the records of generated boards, as many as a test
// needs.
#ifndef BBS_TESTS_BOARD_RECORDS_H_
#define BBS_TESTS_BOARD_RECORDS_H_

#include <string>
#include <string_view>

namespace bbs::e2e {

// `count` registrations, each with its own user ID; registration i was born
// on day 50 * i of the users' calendar below.
std::string Registrations(int count);

// `count` existing users of one kind ("NEW", "DUP"), user j born on day j,
// living at "<kind> LANE j", with phone4 "<kind>": users of one kind share
// their phone4 and street prefix, and the registrations above share theirs
// with the users of kind "NEW".
std::string Users(int count, std::string_view kind);

}  // namespace bbs::e2e

#endif  // BBS_TESTS_BOARD_RECORDS_H_

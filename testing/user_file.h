// Test support: a user-ID file (userid.dta, userid.dup) or a file of
// registrations (bbssup.txt) made of records given by the few fields a
// test cares about, the rest blank.
#ifndef BBS_TESTING_USER_FILE_H_
#define BBS_TESTING_USER_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace bbs {

struct UserFields {
  std::string_view user_id;
  std::string_view birthday;  // MM/DD/YY
  std::string_view street;
  std::string_view phone;
};

// The file's bytes: one record a user, in order.
std::string UserFile(const std::vector<UserFields>& users);

// The same people as registrations (bbssup.txt), each record whole.
std::string RegistrationFile(const std::vector<UserFields>& users);

}  // namespace bbs

#endif  // BBS_TESTING_USER_FILE_H_

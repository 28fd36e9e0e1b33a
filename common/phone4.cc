#include "common/phone4.h"

#include <algorithm>
#include <cassert>

#include "common/new_user_record.h"

namespace bbs {
namespace {

constexpr size_t kPhoneWidth = NewUserRecord::kPhone.width;  // 15
constexpr size_t kPhone4Width = 4;
// Beyond this many trailing blanks the four characters move no further left.
constexpr size_t kMostBlanksSkipped = 8;

}  // namespace

std::string DerivePhone4(std::string_view phone) {
  assert(phone.size() == kPhoneWidth);
  size_t t = 0;
  while (t < phone.size() && phone[phone.size() - 1 - t] == ' ') ++t;
  size_t start = kPhoneWidth - kPhone4Width - std::min(t, kMostBlanksSkipped);
  return std::string(phone.substr(start, kPhone4Width));
}

}  // namespace bbs

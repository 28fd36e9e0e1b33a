#include "testing/same_bytes.h"

#include <algorithm>
#include <cstdio>

namespace bbs {
namespace {

// How much is shown either side of the first difference: up to two lines,
// and never more than this many bytes (a record file has no lines at all).
constexpr size_t kLinesAround = 2;
constexpr size_t kReach = 160;

size_t LineNumber(std::string_view s, size_t offset) {
  return 1 + size_t(std::count(s.begin(), s.begin() + long(offset), '\n'));
}

size_t LineStart(std::string_view s, size_t offset) {
  size_t newline =
      offset == 0 ? std::string_view::npos : s.rfind('\n', offset - 1);
  return newline == std::string_view::npos ? 0 : newline + 1;
}

// The bytes of `s` from the start of the line two lines before `offset` to
// the end of the line two lines after it, cut to kReach bytes either side.
std::string Around(std::string_view s, size_t offset) {
  size_t from = LineStart(s, offset);
  for (size_t i = 0; i < kLinesAround && from > 0; ++i) {
    from = LineStart(s, from - 1);
  }
  size_t to = offset;
  for (size_t i = 0; i <= kLinesAround && to < s.size(); ++i) {
    size_t newline = s.find('\n', to);
    to = newline == std::string_view::npos ? s.size() : newline + 1;
  }
  bool cut_before = offset - from > kReach;
  bool cut_after = to - offset > kReach;
  if (cut_before) from = offset - kReach;
  if (cut_after) to = offset + kReach;
  std::string shown = "    ";
  if (cut_before) shown += "...";
  for (char c : Visible(s.substr(from, to - from))) {
    shown += c;
    if (c == '\n') shown += "    ";
  }
  if (shown.ends_with("\n    ")) shown.resize(shown.size() - 5);
  if (cut_after) shown += "...";
  if (to == s.size()) shown += " (end)";
  return shown;
}

}  // namespace

std::string Visible(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      text += "\\n\n";
    } else if (c < 32 || c >= 127 || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    } else {
      text += char(c);
    }
  }
  return text;
}

testing::AssertionResult SameBytes(const char* actual_expression,
                                   const char* expected_expression,
                                   std::string_view actual,
                                   std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(),
                              expected.end());
  size_t offset = size_t(parted.first - actual.begin());
  size_t line = LineNumber(actual, offset);
  size_t column = offset - LineStart(actual, offset) + 1;
  return testing::AssertionFailure()
         << actual_expression << " and " << expected_expression
         << " differ at byte " << offset << " (line " << line << ", column "
         << column << "); " << actual.size() << " and " << expected.size()
         << " bytes long\n  " << actual_expression << ":\n"
         << Around(actual, offset) << "\n  " << expected_expression << ":\n"
         << Around(expected, offset);
}

}  // namespace bbs

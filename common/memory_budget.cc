/*
 * Reads a byte count such as 64K from BBS_MEMORY_BUDGET and turns a budget into a number of
 * records per read. RefuseBadMemoryBudget has to come before the run, because it alone reports
 * text that ParseByteCount rejects; MemoryBudget silently takes the default for such text.
 * MemoryBudget keeps its first answer, so a later change to the environment has no effect.
 */
#include "common/memory_budget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "common/arguments.h"

namespace bbs {

std::optional<size_t> ParseByteCount(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  // At most 18 digits, leading zeros included, keep the value below 10^18, so the multiplication
  // below cannot wrap a 64-bit size_t.
  if (digits == 0 || digits > 18) return std::nullopt;
  // The unit, in any case: none or B for bytes; K, M or G, alone or with B
  // or iB, for KiB, MiB or GiB.
  std::string unit;
  for (char c : text.substr(digits)) {
    unit += char(std::tolower(static_cast<unsigned char>(c)));
  }
  int shift = -1;
  for (auto [prefix, bits] : {std::pair{'k', 10}, {'m', 20}, {'g', 30}}) {
    for (std::string_view tail : {"", "b", "ib"}) {
      if (unit == prefix + std::string(tail)) shift = bits;
    }
  }
  if (unit.empty() || unit == "b") shift = 0;
  if (shift < 0) return std::nullopt;
  size_t value = 0;
  for (char c : text.substr(0, digits)) value = value * 10 + size_t(c - '0');
  // Checked before the shift, which would silently drop high bits: with a 64-bit size_t, G allows
  // values up to 2^34 - 1, so 99999999999G is refused.
  if (value > (std::numeric_limits<size_t>::max() >> shift)) {
    return std::nullopt;
  }
  return value << shift;
}

std::optional<int> RefuseBadMemoryBudget(std::string_view program) {
  const char* text = std::getenv("BBS_MEMORY_BUDGET");
  if (text == nullptr || *text == '\0' || ParseByteCount(text)) {
    return std::nullopt;
  }
  std::string shown;
  for (unsigned char c : std::string_view(text)) {
    if (c >= 0x20 && c < 0x7f) {
      shown += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  std::string message = std::string(program) + ": BBS_MEMORY_BUDGET='" + shown +
                        "' is not a number of bytes (such as 4096, 64K, "
                        "64KB, 256MiB or 2G)\n";
  std::fputs(message.c_str(), stderr);
  return kExitUsage;
}

size_t MemoryBudget() {
  static const size_t budget = [] {
    const char* text = std::getenv("BBS_MEMORY_BUDGET");
    if (text == nullptr || *text == '\0') return kDefaultMemoryBudget;
    return ParseByteCount(text).value_or(kDefaultMemoryBudget);
  }();
  return budget;
}

// `record_length` must be above zero, as it divides.
size_t RecordsPerBlock(size_t budget, int record_length, size_t most_bytes) {
  size_t bytes = std::min(budget, most_bytes);
  return std::max<size_t>(1, bytes / size_t(record_length));
}

}  // namespace bbs

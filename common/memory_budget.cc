#include "common/memory_budget.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace bbs {

std::optional<size_t> ParseByteCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int shift = 0;
  switch (text.back()) {
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
  }
  if (shift != 0) text.remove_suffix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + size_t(c - '0');
  }
  if (value > (std::numeric_limits<size_t>::max() >> shift)) {
    return std::nullopt;
  }
  return value << shift;
}

size_t MemoryBudget() {
  static const size_t budget = [] {
    const char* text = std::getenv("BBS_MEMORY_BUDGET");
    if (text == nullptr) return kDefaultMemoryBudget;
    return ParseByteCount(text).value_or(kDefaultMemoryBudget);
  }();
  return budget;
}

size_t RecordsPerBlock(size_t budget, int record_length, size_t most_bytes) {
  size_t bytes = std::min(budget, most_bytes);
  return std::max<size_t>(1, bytes / size_t(record_length));
}

}  // namespace bbs

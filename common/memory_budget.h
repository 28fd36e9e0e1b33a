// How much memory the duplicate reports may take for their index of the
// user-ID file, and for the blocks they read it in when the index would not
// fit.
//
// The budget is kDefaultMemoryBudget unless the environment variable
// BBS_MEMORY_BUDGET gives another number of bytes when the run starts:
// digits, optionally followed by B, or by K, M or G for KiB, MiB or GiB,
// alone or with B or iB after them, in any case ("64M", "64MB", "64MiB"
// are all 64 MiB). Unset or empty, it is the default; any other value is
// refused before the run starts. A small budget makes the programs compare
// every pair of records as they read them; a budget below one record
// reads one record per system call.
#ifndef BBS_COMMON_MEMORY_BUDGET_H_
#define BBS_COMMON_MEMORY_BUDGET_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace bbs {

inline constexpr size_t kDefaultMemoryBudget = size_t(256) << 20;

// The budget of this run, read from the environment at the first call.
size_t MemoryBudget();

// The bytes `text` stands for ("4096", "64K", "256MB", "1GiB"), or nothing.
std::optional<size_t> ParseByteCount(std::string_view text);

// For the programs that use the budget, before their run: a
// BBS_MEMORY_BUDGET that is set and not a number of bytes is shown on
// standard error, and the exit status 2 returned; nothing otherwise.
std::optional<int> RefuseBadMemoryBudget(std::string_view program);

// How many records of `record_length` bytes one read brings in when a file
// is walked within `budget`: as many as fit in at most `most_bytes`, and
// never fewer than one.
size_t RecordsPerBlock(size_t budget, int record_length, size_t most_bytes);

}  // namespace bbs

#endif  // BBS_COMMON_MEMORY_BUDGET_H_

#include "dupreview/verdict_stream.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/replaced_file.h"
#include "common/text_file.h"

namespace bbs {
namespace {

// What one line read again may hold at most, for the windows' size: its
// user IDs, levels and date with the strings' own overhead.
constexpr size_t kLineBytes = 512;

// Calls take(line_number, line) for each verdict line of `path` after its
// header, each read as the file's own header says. A line feed ends a
// line; a last line without one is a line too.
void ForEachVerdictLine(const std::string& path,
                        const std::function<void(int, VerdictLine&&)>& take) {
  std::string header;
  std::string pending;
  int line_number = 0;
  auto line = [&](std::string_view text) {
    if (++line_number == 1) {
      header = std::string(text);
      return;
    }
    std::vector<NumberedVerdict> read =
        ParseVerdicts(header + "\n" + std::string(text), path);
    if (read.size() != 1) {
      Fail(msg::kAccessError, "reading " + path + ": line " +
                                  std::to_string(line_number) +
                                  " changed while decide read it");
    }
    take(line_number, std::move(read.front().line));
  };
  const bool present = ReadTextFileInPieces(
      path, /*missing_ok=*/true,
      [&](std::string_view piece) { TakeLines(pending, piece, line); });
  if (present && !pending.empty()) line(pending);
}

// A line read again must be the verdict the first reading found there.
void Expect(bool same, int line_number, const std::string& path) {
  if (same) return;
  Fail(msg::kAccessError, "reading " + path + ": line " +
                              std::to_string(line_number) +
                              " changed while decide read it");
}

// The book's lines in key order, with the changes put in their places.
class Merger {
 public:
  Merger(const VerdictChanges& changes, ReplacedFile& out)
      : next_(changes.begin()), end_(changes.end()), out_(out) {}

  void Line(const VerdictLine& line) {
    Flush(&line.key);
    if (next_ != end_ && next_->first == line.key) {
      if (next_->second) out_.Write(VerdictLineText(*next_->second));
      ++next_;
      return;
    }
    out_.Write(VerdictLineText(line));
  }
  void Finish() { Flush(nullptr); }

 private:
  // The changes before `key` (all of them when null): new verdicts.
  void Flush(const VerdictKey* key) {
    for (; next_ != end_ && (key == nullptr || next_->first < *key); ++next_) {
      if (next_->second) out_.Write(VerdictLineText(*next_->second));
    }
  }

  VerdictChanges::const_iterator next_, end_;
  ReplacedFile& out_;
};

bool InFileOrder(const HeldVerdicts& held) {
  for (size_t i = 1; i < held.size(); ++i) {
    if (held[i].line_number < held[i - 1].line_number) return false;
  }
  return true;
}

// A file in key order: read once, each line written as it comes.
void WriteInOneReading(const HeldVerdicts& held, const std::string& path,
                       Merger& merger) {
  size_t i = 0;
  ForEachVerdictLine(path, [&](int number, VerdictLine&& line) {
    Expect(i < held.size() && held[i].line_number == number &&
               held[i].key == line.key,
           number, path);
    ++i;
    merger.Line(line);
  });
  Expect(i == held.size(), int(i) + 2, path);
}

// A file out of key order: read once for each window of its lines in key
// order, the window's lines held and then written.
void WriteInWindows(const HeldVerdicts& held, size_t window_bytes,
                    const std::string& path, Merger& merger) {
  int last_line = 0;
  for (const HeldVerdict& verdict : held) {
    last_line = std::max(last_line, verdict.line_number);
  }
  std::vector<uint32_t> rank_of_line(size_t(last_line) + 1, UINT32_MAX);
  for (size_t i = 0; i < held.size(); ++i) {
    rank_of_line[size_t(held[i].line_number)] = uint32_t(i);
  }
  const size_t window = std::max<size_t>(1, window_bytes / kLineBytes);
  for (size_t from = 0; from < held.size(); from += window) {
    const size_t to = std::min(held.size(), from + window);
    std::vector<std::optional<VerdictLine>> lines(to - from);
    ForEachVerdictLine(path, [&](int number, VerdictLine&& line) {
      const uint32_t rank = size_t(number) < rank_of_line.size()
                                ? rank_of_line[size_t(number)]
                                : UINT32_MAX;
      Expect(rank != UINT32_MAX && held[rank].key == line.key, number, path);
      if (rank >= from && rank < to) lines[rank - from] = std::move(line);
    });
    for (size_t k = 0; k < lines.size(); ++k) {
      Expect(lines[k].has_value(), held[from + k].line_number, path);
      merger.Line(*lines[k]);
    }
  }
}

}  // namespace

bool HoldsKey(const HeldVerdicts& held, const VerdictKey& key) {
  auto it = std::lower_bound(
      held.begin(), held.end(), key,
      [](const HeldVerdict& a, const VerdictKey& b) { return a.key < b; });
  return it != held.end() && it->key == key;
}

VerdictBook VerdictLinesOf(const HeldVerdicts& held, const VerdictBook& wanted,
                           const std::string& path) {
  VerdictBook lines;
  if (wanted.empty() || held.empty()) return lines;
  ForEachVerdictLine(path, [&](int number, VerdictLine&& line) {
    Expect(HoldsKey(held, line.key), number, path);
    if (wanted.count(line.key) != 0) {
      VerdictKey key = line.key;
      lines.emplace(key, std::move(line));
    }
  });
  return lines;
}

void RewriteVerdicts(const HeldVerdicts& held, const VerdictChanges& changes,
                     size_t window_bytes, const std::string& path) {
  ReplacedFile out(path);
  out.Write(kVerdictHeader);
  out.Write("\n");
  Merger merger(changes, out);
  if (InFileOrder(held)) {
    WriteInOneReading(held, path, merger);
  } else {
    WriteInWindows(held, window_bytes, path, merger);
  }
  merger.Finish();
  out.Commit();
}

}  // namespace bbs

// A small file read whole into memory: a setting, a list, a file of
// verdicts. The reads go through os(), so a test's failing Os reaches them.
#ifndef BBS_COMMON_TEXT_FILE_H_
#define BBS_COMMON_TEXT_FILE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// The bytes of the file at `path`. Only a regular file is read (a directory
// fails with "Path/File access error", a device or pipe with "Device
// unavailable", without waiting on it); a missing file fails with "File not
// found", unless `missing_ok`, when it reads as nullopt. The place of a
// failure is "opening PATH" or "reading PATH".
std::optional<std::string> ReadTextFile(const std::string& path,
                                        bool missing_ok);

// The same file handed to `take` a piece at a time, in order, for a file
// too large to hold whole: the same failures; false for a missing file
// when `missing_ok`.
bool ReadTextFileInPieces(const std::string& path, bool missing_ok,
                          const std::function<void(std::string_view)>& take);

// For a reader of pieces: appends `piece` to `pending` and hands `line`
// each line it completes (a line feed ends one), keeping the unfinished
// rest for the next piece.
template <typename EachLine>
void TakeLines(std::string& pending, std::string_view piece, EachLine line) {
  pending += piece;
  size_t pos = 0;
  for (size_t end; (end = pending.find('\n', pos)) != std::string::npos;
       pos = end + 1) {
    line(std::string_view(pending).substr(pos, end - pos));
  }
  pending.erase(0, pos);
}

}  // namespace bbs

#endif  // BBS_COMMON_TEXT_FILE_H_

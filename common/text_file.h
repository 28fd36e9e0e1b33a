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

}  // namespace bbs

#endif  // BBS_COMMON_TEXT_FILE_H_

// File names as the programs give them (DOS style: "newusr.rpt",
// "c:\zara6\bbssup.txt") and the host paths they stand for on Linux.
//
// A drive letter names a host directory: drive X: is the directory in the
// environment variable DOS_DRIVE_X, and drive C: is "/" when DOS_DRIVE_C is
// not set. A name that begins with a separator lies on drive C:. Backslashes
// and slashes both separate directories. DOS names ignore case, so where a
// directory or file of the exact name is absent but exactly one entry of its
// directory matches it ignoring ASCII case, that entry is taken.
#ifndef BBS_COMMON_DOS_PATH_H_
#define BBS_COMMON_DOS_PATH_H_

#include <string>
#include <string_view>

namespace bbs {

// Fails with "Bad file name or number" for an empty name, "Device
// unavailable" for a device name ("COM1:", "LPT1:", ...) and "Bad file name"
// for a wildcard, control character, double quote or one of +,:;<=>[]| (the
// colon of a leading drive letter excepted). `place` goes into the failure.
void CheckFileName(std::string_view name, const std::string& place);

// The host path of a checked name: drive mapped, separators turned into '/',
// each existing component matched ignoring case. A component that does not
// exist keeps its spelling, so a new file is created under the given name.
// A name whose every component was found is looked up once in a run (the
// letter texts of welcomer are opened once per letter).
std::string HostPath(std::string_view name, const std::string& place);

// The absolute form of a host path, with "." and ".." folded away, for
// telling whether two names stand for the same file. The current directory
// is asked for once in a run: the programs never change it.
std::string AbsolutePath(const std::string& host_path);

// Drops the names looked up and the current directory, for a test that
// changes directory or renames what was looked up.
void ForgetLookups();

}  // namespace bbs

#endif  // BBS_COMMON_DOS_PATH_H_
